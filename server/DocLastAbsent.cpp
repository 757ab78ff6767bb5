// The last-absent lookup: every call-list row of the school without a last-absence date
// asks the service when the pupil was last absent and when expected back.
#include <exception>
#include <functional>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "core/WaitPace.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"
#include "server/LastAbsentReply.h"
#include "server/PacedPosts.h"
#include "server/XmlHttpRequest.h"

namespace {

using PostFn = LastAbsentPostFn;

// Longest text, in characters, stored in [LastAbsent]. Cut shortens anything longer before the
// write is queued.
constexpr size_t kLastAbsentWidth = 25;
constexpr size_t kDateExpectedWidth = 50;

// Keeps a value within its column. CutToCharacters sets the flag when something was dropped, and
// the log then gets the whole original value, so the lost end can still be read there.
std::string Cut(CParvistoPDoc& doc, const std::string& recId, const char* column, std::string value,
                size_t width) {
  bool cut = false;
  std::string kept = CutToCharacters(value, width, &cut);
  if (cut)
    doc.WriteLog(std::string("Value of ") + column + " for " + recId + " cut to " +
                 std::to_string(width) + " characters: " + value);
  return kept;
}

// Works in three phases: collect the record ids, ask the service for each, then store the answers
// together. Exceptions are not handled here. They go to RunLastAbsentLookup, which does the
// closing steps that this function then misses.
int RunLastAbsent(CParvistoPDoc& doc, const PostFn& post, bool loadsText) {
  doc.WriteLog("Getting last absent data");
  doc.ShowWait("Getting Last Called Info", true, false);
  if (doc.AutoDial() == 1) {
    doc.ShowWait("Getting Last Called Info", true, true);
    // The ids are copied out so that the query object goes out of scope before the first request
    // is sent.
    std::vector<std::string> recIds;
    bool opened = false;
    if (OdbcSession* session = doc.GetLocalSession()) {
      OdbcQuery rows;
      // Only this school's rows: another school's list is not this workstation's to fill.
      if (SUCCEEDED(rows.Open(*session,
                              "SELECT [RecID],[Language] FROM [CurrentDay] WHERE [LastAbsent] IS "
                              "NULL AND [SchoolID] = ?",
                              {OdbcParam::Int(doc.SchID)}))) {
        opened = true;
        for (HRESULT hr = rows.MoveFirst(); hr == S_OK; hr = rows.MoveNext())
          recIds.push_back(rows.GetText(0));
      }
    }
    // Without a session or a working query the asking and storing are skipped. An opened list with
    // no rows comes in here, but sends nothing and writes nothing.
    if (opened) {
      doc.SetWaitRange(static_cast<int>(recIds.size()), 0);
      // Interface types 2 and 8 use service method 22 and every other type uses 21. Type 18, for
      // example, gets 21.
      const unsigned method = doc.InterfaceType == 2 || doc.InterfaceType == 8 ? 22 : 21;
      const std::string path = doc.GetServerURL(method);
      int done = 0;
      // The dates are written once the service has answered for every row, in one
      // transaction: one commit rather than one a row, and no lock held on the database
      // while the service is asked.
      static const std::string kNotExpectedSql =
          "UPDATE [CurrentDay] SET [Status]='Not expected today', [LastAbsent]=?, "
          "[DateExpected]=? WHERE [RecID]=? AND [SchoolID]=? AND [LastAbsent] IS NULL";
      // Both statements repeat the IS NULL test, so a row that got a date while the service was
      // being asked keeps it. They take the same four parameters in the same order, which lets one
      // parameter list serve either. Keep the two in step.
      static const std::string kDatesSql =
          "UPDATE [CurrentDay] SET [LastAbsent]=?, [DateExpected]=? WHERE [RecID]=? AND "
          "[SchoolID]=? AND [LastAbsent] IS NULL";
      // Points at one of the two static statements above, which outlive the list, so the text is
      // not copied for each row.
      struct Write {
        const std::string* sql;
        std::vector<OdbcParam> params;
      };
      std::vector<Write> writes;
      writes.reserve(recIds.size());
      // The window is brought up to date and the program's windows let answer now and
      // then, not for every row; Cancel is read for every row.
      CWaitPace pace;
      CPacedPosts paced;
      for (const std::string& recId : recIds) {
        if (pace.Due()) {
          doc.UpdateWait("Getting Last Called Info", true, true, "");
          doc.SetWaitPos(done);
          doc.PumpMessages();
        }
        if (doc.IsWaitCancelled()) break;
        bool sent = false;
        const std::string reply = post(
            path, "SchoolID=" + std::to_string(doc.SchID) + "&RecID=" + doc.CleanString(recId, 1),
            &sent);
        // Cancel may also come while the request is waiting. The reply is then dropped and its row
        // left alone, but the answers already queued are still stored below.
        if (doc.IsWaitCancelled()) break;
        bool loadFailed = false;
        const LastAbsentValues v = ReadLastAbsentReply(
            reply,
            [&doc](const std::string& date, std::int32_t* result) {
              return doc.ParseDateText(date, "00:00:00", result);
            },
            pv::GetClock().Now(), &loadFailed);
        // Only the lookup started by GetLastAbsent passes loadsText as true. A document that fails
        // to load through the other transport gets no line here.
        if (loadFailed && loadsText) doc.WriteLog("Error loading XML document");
        if (v.DateError != 0)
          doc.WriteLog("Last absent data for " + recId + ": \"" + v.BadDate +
                       "\" is not a valid date - read as no date");
        // An empty reply or an unreadable document says nothing about the pupil, so only a
        // readable one without a match is logged as having no data.
        if (!reply.empty() && !loadFailed && !v.Found)
          doc.WriteLog("No absent data found for : " + recId);
        // Cleaning comes before cutting, so the width is measured on the text that is really
        // stored.
        const std::string last =
            Cut(doc, recId, "LastAbsent", doc.CleanString(v.LastAbsent, 0), kLastAbsentWidth);
        // The expected date from the reply counts only for a pupil not expected today. Otherwise
        // the fixed text is stored, which is 16 characters long and needs no cutting.
        const std::string expected =
            v.NotExpectedToday ? Cut(doc, recId, "DateExpected", doc.CleanString(v.DateExpected, 0),
                                     kDateExpectedWidth)
                               : std::string("No date provided");
        // This text is only for the log. What runs is the parameterised statement queued after it.
        std::string text;
        if (v.NotExpectedToday)
          text = "UPDATE [CurrentDay] SET [Status]='Not expected today', [LastAbsent]='" + last +
                 "' ,[DateExpected]='" + expected + "' WHERE [RecID]='" + recId + "'";
        else
          text = "UPDATE [CurrentDay] SET [LastAbsent]='" + last +
                 "' ,[DateExpected]='No date provided' WHERE [RecID]='" + recId + "'";
        doc.WriteLog(text);
        writes.push_back({v.NotExpectedToday ? &kNotExpectedSql : &kDatesSql,
                          {OdbcParam::Text(last), OdbcParam::Text(expected),
                           OdbcParam::Text(recId), OdbcParam::Int(doc.SchID)}});
        ++done;
      }
      // The bar moves only when the pace is due, so it may lag behind the last row. A finished run
      // fills it, while a cancelled one leaves it where it stopped.
      if (!doc.IsWaitCancelled()) doc.SetWaitPos(static_cast<int>(recIds.size()));
      // A cancelled run comes here as well. No transaction is opened when there is nothing to
      // store.
      if (OdbcSession* session = doc.GetLocalSession(); session != nullptr && !writes.empty()) {
        CCurrentDayTable& table = doc.GetCurrentDayTable();
        OdbcTransaction transaction(*session, true);
        for (const Write& write : writes) table.m_hr = session->ExecuteSQL(*write.sql, write.params);
        if (FAILED(transaction.Commit()))
          doc.WriteLog("Last absent dates could not be stored: " + session->LastErrorText());
      }
    }
    doc.DeleteInternetSession();
  }
  // The window was opened before the AutoDial test, so it has to be closed when no lookup was made
  // too.
  doc.CloseWait();
  doc.WriteLog("Finished GetLastAbsent");
  return 0;
}

// Asks, after a failure nothing else explains, whether to run the lookup again.
void OfferRetry(CParvistoPDoc& doc) {
  doc.MessageBox(
      "Unspecified Error occured while getting 'Last Called' Report\n- please check your "
      "internet connection",
      "Parvisto", MB_OK | MB_ICONERROR);
  doc.WriteLog("Unspecified Error when in GetLastAbsent");
  // The question is put only when Language is above zero. Otherwise the lookup ends after the
  // message.
  if (doc.Language <= 0) return;
  if (doc.MessageBox("An error occured getting Last Called Data\n\nDo you want to run this "
                     "report again?",
                     "Parvisto", MB_YESNO | MB_ICONQUESTION) == IDYES) {
    doc.WriteLog("Re trying GetLastAbsent");
    // Chooses the transport by XMLMode, as the menu handler does. The new run goes through
    // RunLastAbsentLookup again, so another failure can lead to another offer.
    if (doc.XMLMode == 0)
      doc.GetLastAbsent();
    else
      doc.GetLastAbsentMSXML();
  } else {
    doc.WriteLog("Not retrying getlastabsent");
  }
}

}  // namespace

// Wraps the lookup so that no exception from it gets past this point, and returns 0 however it
// ended. Each handler closes the connection and the wait window before it shows a message.
int RunLastAbsentLookup(CParvistoPDoc& doc, const LastAbsentPostFn& post, bool loadsText) {
  try {
    return RunLastAbsent(doc, post, loadsText);
  } catch (const std::exception& e) {
    // A failure in words of its own shows them; the rows done keep their values.
    doc.DeleteInternetSession();
    doc.CloseWait();
    doc.WriteLog(std::string("GetLastAbsent stopped: ") + e.what());
    doc.MessageBox(e.what(), "Parvisto", MB_OK | MB_ICONERROR);
  } catch (...) {
    doc.DeleteInternetSession();
    doc.CloseWait();
    OfferRetry(doc);
  }
  doc.WriteLog("Finished GetLastAbsent");
  return 0;
}

int CParvistoPDoc::GetLastAbsent() {
  return RunLastAbsentLookup(
      *this,
      [this](const std::string& path, const std::string& body, bool* sent) {
        // The 0 keeps PostXMLData from showing a message for a failed request, which could
        // otherwise come up for row after row. Failures are still logged.
        std::string reply = PostXMLData(path, body, "POST", 0);
        *sent = !reply.empty();
        // An empty reply body comes back as "OK!", which is no document.
        if (reply == "OK!") reply.clear();
        return reply;
      },
      true);
}

int CParvistoPDoc::GetLastAbsentMSXML() {
  return RunLastAbsentLookup(
      *this,
      [this](const std::string& path, const std::string& body, bool* sent) {
        const CXmlHttpRequest request = PostXMLDataMSXML(path, body, "POST", 0);
        *sent = request.status != 0;
        // PostXMLDataMSXML fills in the text for other statuses too, so an error page has to be
        // held back here or it would be read as a reply.
        return request.status == 200 ? request.responseText : std::string();
      },
      false);
}

// Runs the lookup over the transport XMLMode selects. The views are refreshed whatever came of it,
// since a cancelled run may have stored dates too.
void CParvistoPDoc::OnGetLastAbsentReport() {
  if (XMLMode == 0)
    GetLastAbsent();
  else
    GetLastAbsentMSXML();
  RefreshViews();
}

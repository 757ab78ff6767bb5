// Pupils' home languages with the service: the upload of chosen pupils' languages and the
// download of the languages the service holds into the pupil list.
#include <memory>

#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "server/ReplyReader.h"
#include "server/RequestSteps.h"

namespace {

// Ends in FROM so that a table name can be appended. A table cannot be a bound parameter, so the
// name is joined as text, and here it comes from fixed strings only.
const char kUploadColumns[] = "SELECT [RecID], [Forename], [Surname], [Language] FROM ";

// The table the call list shows in `mode`, or nullptr for the modes that have no
// statement of their own.
const char* ShownTable(int mode) {
  switch (mode) {
    case kModeCurrentDay: return "[CurrentDay]";
    case kModePreviousDay: return "[PreviousDay]";
    case kModeAbsenceReport: return "[ReportWizard]";
    default: return nullptr;
  }
}

}  // namespace

// Scope 1 sends one pupil from the table on display; another scope sends the listed pupils from
// Temp2, or all with a RecID when the list is empty. The return value is 0 once the request has
// been posted, even if the service refused it or did not answer, so m_bMotherTongueAccepted has to
// be read for the outcome.
int CParvistoPDoc::UploadMotherTongue(const std::vector<std::string>& recIds, int scope) {
  // Cleared before the first early return, so a failed query cannot leave an earlier upload's 1
  // standing.
  m_bMotherTongueAccepted = 0;
  try {
    std::string sql;
    std::vector<OdbcParam> params;
    if (scope == 1) {
      // A mode without a table ends the upload here, before a query is built or anything is sent.
      const char* table = ShownTable(m_nDisplayMode);
      if (!table) {
        LogComError(*this, E_FAIL, "UploadMotherTongue",
                    "no pupil table in display mode " + std::to_string(m_nDisplayMode));
        return 1;
      }
      sql = std::string(kUploadColumns) + table + " WHERE [RecID] = ?";
      params.push_back(OdbcParam::Text(recIds.empty() ? std::string() : recIds.front()));
    } else {
      sql = std::string(kUploadColumns) + "[Temp2] WHERE [RecID] IS NOT NULL AND [RecID] <> ''";
      if (!recIds.empty()) {
        sql += " AND [RecID] IN (";
        // Adds one placeholder and one parameter per id in the same order: three ids give "IN (?,
        // ?, ?)" with three bound texts. The two must stay in step, as the markers are matched by
        // position.
        for (size_t i = 0; i < recIds.size(); ++i) {
          sql += i == 0 ? "?" : ", ?";
          params.push_back(OdbcParam::Text(recIds[i]));
        }
        sql += ")";
      }
    }
    std::string xml;
    // The rows come back as XML text, which becomes the xmlMsg field of the request below.
    const HRESULT hr = SaveADORecordset(sql, &xml, params);
    if (FAILED(hr)) {
      LogComError(*this, hr, "UploadMotherTongue",
                  m_pADOConnection ? m_pADOConnection->LastErrorText() : "no ADO connection");
      return 1;
    }
    const std::string body =
        "xmlMsg=" + XmlFormValue(xml) + "&SchoolID=" + CleanString(SchoolIdValue(*this), 1);
    const std::string reply = PostXMLData(GetServerURL(37), body, "POST", 0);
    m_bMotherTongueAccepted = 0;
    if (!reply.empty()) {
      int code = 0;
      std::string codeText;
      // Only a code of 0 says the service took the languages; a reply without one did not.
      if (ReadReplyCode(reply, &code, &codeText) && code == 0) {
        m_bMotherTongueAccepted = 1;
        WriteLog("upload mother tongue ok ");
      } else
        WriteLog("upload mother tongue error for retcode: " + codeText);
    }
    return 0;
  } catch (const std::exception& e) {
    MessageBox(e.what(), "Parvisto", MB_OK | MB_ICONERROR);
    return 1;
  } catch (...) {
    return 1;
  }
}

// Returns 1 once a reply has been worked through, even if updates failed, and 0 when the wait
// could not be opened or the reply was empty. Failed updates show only in the log.
int CParvistoPDoc::GetMotherTongue() {
  return GuardWaitRequest(*this, "", [this] {
    if (!OpenRequestWait(*this, "Checking language info")) return 0;
    const std::string body = "SchoolID=" + CleanString(SchoolIdValue(*this), 1) + "&StudentID=";
    const std::string reply = PostXMLData(GetServerURL(38), body, "POST", 0);
    if (reply.empty()) {
      CloseWait();
      return 0;
    }
    CXmlDocument document = CreateXMLDocument();
    document.LoadXML(reply);
    OdbcSession* session = GetLocalSession();
    // One transaction for the whole reply; a pupil whose update fails keeps its row and
    // the others are still written.
    std::unique_ptr<OdbcTransaction> transaction;
    // Without a session the loop still runs: each update then yields E_POINTER and is logged as
    // not stored.
    if (session) transaction = std::make_unique<OdbcTransaction>(*session);
    for (const CXmlNode& element : document.GetElementsByTagName("Language")) {
      auto texts = ReadChildTexts(element, {"languageID", "student_id"});
      const std::string& language = texts["languageID"];
      const std::string& pupil = texts["student_id"];
      // Both texts are needed. Skipping an empty language keeps the pupil's stored one from being
      // blanked.
      if (language.empty() || pupil.empty()) continue;
      WriteLog("Mother tongue data:");
      // This statement with quoted values is for the log only; the one executed below binds the
      // same values as parameters.
      WriteLog("UPDATE [Temp2] SET [Language] = " + QuoteSql(language) +
               " WHERE [RecID] = " + QuoteSql(pupil));
      const HRESULT hr =
          session ? session->ExecuteSQL("UPDATE [Temp2] SET [Language] = ? WHERE [RecID] = ?",
                                        {OdbcParam::Text(language), OdbcParam::Text(pupil)})
                  : E_POINTER;
      if (FAILED(hr))
        WriteLog("Mother tongue not stored for " + pupil + ": " +
                 (session ? session->LastErrorText() : std::string("no database session")));
    }
    // A transaction exists only if there was a session, so session can be used here without a
    // further check.
    if (transaction && FAILED(transaction->Commit()))
      WriteLog("Mother tongue data not stored: " + session->LastErrorText());
    CloseWait();
    DeleteInternetSession();
    return 1;
  });
}

// The school's list of message languages, fetched from the service into Languages.
#include <memory>

#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "server/RequestSteps.h"

namespace {

const char kProblem[] = "Problem obtaining language info - please close down dialog and try again";

// Replaces the rows of Languages with the reply's Language elements in one transaction;
// returns the number of elements processed. A failure before the commit keeps the old rows.
int ReplaceLanguages(CParvistoPDoc& doc, const std::vector<CXmlNode>& elements) {
  // The session is checked before the transaction is built, because the transaction takes a
  // reference to it.
  OdbcSession* session = doc.GetLocalSession();
  if (!session) {
    doc.WriteLog("GetLanguageInfo: the local database is not open");
    return 0;
  }
  // Opened ahead of the DELETE so that emptying and refilling become lasting together, at Commit.
  OdbcTransaction transaction(*session);
  if (FAILED(session->ExecuteSQL("DELETE FROM [Languages]"))) {
    doc.WriteLog("GetLanguageInfo: Languages not emptied: " + session->LastErrorText());
    return 0;
  }
  int count = 0;
  for (const CXmlNode& element : elements) {
    auto texts =
        ReadChildTexts(element, {"language_ID", "description", "schoolID", "FirstLangCode"});
    const std::string& id = texts["language_ID"];
    const std::string& school = texts["schoolID"];
    long long idValue = 0, schoolValue = 0;
    std::string failure;
    // Both ids are bound as integers, so an element with an unreadable id is not inserted. The
    // other elements are still handled, and the reason is logged below.
    if (!ParseStrictInteger(id, &idValue) || !ParseStrictInteger(school, &schoolValue)) {
      failure = "the ids are not whole numbers";
    } else if (FAILED(session->ExecuteSQL(
                   "INSERT INTO [Languages] ([LanguageID], [SchoolID], [Description], "
                   "[FirstLangCode]) VALUES (?, ?, ?, ?)",
                   {OdbcParam::Int(idValue), OdbcParam::Int(schoolValue),
                    OdbcParam::Text(texts["description"]),
                    OdbcParam::Text(texts["FirstLangCode"])}))) {
      failure = session->LastErrorText();
    }
    // Written for stored and refused elements alike, and before the failure line, so that a reason
    // in the log belongs to the language just above it.
    doc.WriteLog("LanguageID: " + id + " SchoolID: " + school + " Desc: " + texts["description"] +
                 " Code: " + texts["FirstLangCode"]);
    if (!failure.empty()) doc.WriteLog("Language not stored: " + failure);
    // Refused elements count too: five elements of which one fails give 5, with four new rows.
    ++count;
  }
  if (FAILED(transaction.Commit())) {
    doc.WriteLog("GetLanguageInfo: Languages not stored: " + session->LastErrorText());
    return 0;
  }
  return count;
}

}  // namespace

// Posts the school's id, reads the reply and passes its Language elements to ReplaceLanguages. The
// result is 0 when the reply is empty, unreadable or without languages, when the local database is
// not open, or when emptying the table or the commit fails.
int CParvistoPDoc::GetLanguageInfo() {
  int count = 0;
  try {
    WriteLog("In GetLanguageInfo function");
    UpdateWait("Getting available languages", true, false, "");
    const std::string reply = PostXMLData(
        GetServerURL(23), "SchoolID=" + CleanString(SchoolIdValue(*this), 1), "POST", 0);
    if (IsWaitOpen()) SetWaitPos(Timeout);
    CXmlDocument document = CreateXMLDocument();
    // The table is replaced only by a readable reply that lists languages, so a failed
    // request does not leave the school without its scripts.
    if (reply.empty() || !document.LoadXML(reply)) {
      // The user sees the same text for an empty and an unreadable reply; only the log tells them
      // apart.
      MessageBox(kProblem, "Parvisto", MB_OK);
      WriteLog(reply.empty() ? "Problem in GetLanguageInfo"
                             : "Problem in GetLanguageInfo: the reply is not XML");
    } else {
      const std::vector<CXmlNode> elements = document.GetElementsByTagName("Language");
      if (elements.empty())
        WriteLog("GetLanguageInfo: no Language in the reply - the table is kept");
      else
        count = ReplaceLanguages(*this, elements);
    }
  } catch (const std::exception& e) {
    // If ReplaceLanguages throws, its result is not assigned, so count is still 0 when it is
    // returned.
    MessageBox(e.what(), "Parvisto", MB_OK | MB_ICONERROR);
    WriteLog("CException in GetLanguageInfo");
  } catch (...) {
    WriteLog("Unspecified error in GetLanguageInfo");
  }
  // Placed after the try block so that the session is also closed after a problem reply or a
  // caught exception.
  DeleteInternetSession();
  return count;
}

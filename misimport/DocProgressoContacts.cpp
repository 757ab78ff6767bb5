// Progresso parent contacts: the helper program writes ParentContacts.xml, whose contacts
// become contact-keyed SEEMISParent rows and whose pupil links fill each pupil's first
// and second contact in Temp2.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "mis/HelperDispatch.h"
#include "mis/HelperFrame.h"
#include "platform/FileLookup.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/PathMap.h"
#include "platform/ProcessRunner.h"
#include "platform/Prompter.h"
#include "platform/TextDecoder.h"
#include "platform/XmlDocument.h"

namespace {

// Loads parent contacts in three stages: run the helper program, read the XML it leaves, then
// write the database. GetParentContactDataProgresso drives this through
// mis::FetchProgressoParentContacts, which keeps stale or partial files away from the reader
// around the call to RunProgressoReader. Each Contact element goes into m_ParentContact and its
// Relationship text into m_ContactGroups; the SEEMISParent and Temp2 steps read those two members,
// so both must be filled first. A run kept in CFetchStep under the same name takes the place of a
// new one. The table changes of one load share one transaction.
std::string WithoutBlanks(std::string text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// Cuts the argument line into the separate words the process runner takes. A run of blanks counts
// as one break, so "abc  contacts" gives "abc" and "contacts" and no empty argument between them.
std::vector<std::string> SplitBlanks(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

// Opened as binary so that the decoder gets the bytes just as the helper wrote them. When the file
// cannot be opened the caller's text is left untouched.
bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *text = out.str();
  return true;
}

// Statements of the program's own whose values are bound: 0 when they ran.
long Run(CParvistoPDoc& doc, const std::string& sql, const std::vector<OdbcParam>& params) {
  // Having no local session counts as a failed statement (E_FAIL), so callers need only one test.
  // The outcome also stays in the current day table's m_hr, which each later call overwrites.
  OdbcSession* session = doc.GetLocalSession();
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  table.m_hr = session != nullptr ? session->ExecuteSQL(sql, params) : E_FAIL;
  return SUCCEEDED(table.m_hr) ? 0 : table.m_hr;
}

}  // namespace

// The folder where the Progresso helper runs and leaves its files: this workstation's
// program folder, where the new-day rollover also clears them (the shared data folder
// would let two workstations overwrite each other's files).
static std::string ProgressoWorkFolder(const CParvistoPDoc& doc) { return doc.GetAppPath(); }

namespace {

// This text is the key under which a run is kept and found again in CFetchStep, so both steps must
// build it from exactly the same arguments.
std::string ProgressoRunName(const std::string& arguments) { return "Fennimor.exe " + arguments; }

}  // namespace

// Answers 1 when the helper ran to its end or is switched off, 0 when it was stopped or did not
// start, and kRunTimedOut when it ran too long. A helper that finished with a bad exit code still
// answers 1; the caller has to look at m_nProgressoExitCode for that.
int CParvistoPDoc::RunProgressoReader(const std::string& arguments) {
  // In a command's write step the run made in its fetch step answers; its files are there.
  if (const CFetchStep::Run* made = CFetchStep::Made(ProgressoRunName(arguments)))
    return made->result;
  const std::string folder = GetAppPath();
  WriteLog("Apppath: " + folder + "\\Progresso\\Fennimor.exe  " + arguments);
  // With the helper switched off nothing is run or kept, and the answer is 1, so the caller goes
  // on to read whatever file is already in the folder.
  if (CallProgressoApp == 0) return 1;
  const std::string exe = pv::JoinPath(pv::JoinPath(folder, "Progresso"), "Fennimor.exe");
  int exitCode = 0;
  const int result =
      mis::RunHelperProgram(*this, "Fennimor.exe", "Fennimor.exe", exe, SplitBlanks(arguments),
                            ProgressoWorkFolder(*this), m_nProgressoWaitMs, &exitCode);
  // Starts as a good run; only the three branches below turn it into a failed one. A finished run
  // passes through unchanged, whatever its exit code.
  CFetchStep::Run kept;
  kept.result = 1;
  if (result == pv::kRunStopped) {
    const std::string text = "Helper program stopped (Cancel): " + ProgressoRunName(arguments);
    WriteLog(text);
    kept.result = 0;
    kept.failed = true;
    kept.detail = "the helper program " + ProgressoRunName(arguments) +
                  " was stopped before it finished (Cancel)";
    // A command's fetch step stops on it and says so once, in its own words.
    if (!CFetchStep::Fetching()) MessageBox(text, "Parvisto", MB_OK | MB_ICONERROR);
  } else if (result == pv::kRunNotStarted) {
    WriteLog("Fennimor.exe could not be started: " + exe);
    kept.result = 0;
    kept.failed = true;
    kept.detail = "the helper program Fennimor.exe could not be started";
  } else if (result == pv::kRunTimedOut) {
    WriteLog("Fennimor.exe did not finish within " + std::to_string(m_nProgressoWaitMs) +
             " milliseconds and was stopped");
    kept.result = pv::kRunTimedOut;
    kept.timedOut = kept.failed = true;
    kept.detail = "the helper program " + ProgressoRunName(arguments) + " did not finish in time";
  }
  // An exit code means something only for a run that finished. Setting 0 otherwise also clears the
  // code of an earlier run, which the caller would take for this one's.
  m_nProgressoExitCode = result == pv::kRunFinished ? exitCode : 0;
  if (m_nProgressoExitCode != 0)
    WriteLog("Fennimor.exe ended with exit code " + std::to_string(m_nProgressoExitCode));
  // Kept for failures as well as successes, under the name looked up at the top, so a later step
  // gets the same answer without starting the helper again.
  CFetchStep::Keep(ProgressoRunName(arguments), kept);
  return kept.result;
}

// Empties every slot, because the reader of the list stops at the first link whose One is empty.
// Links left from the contact before would otherwise be taken as this contact's.
void CParvistoPDoc::ClearPupilLinks() {
  for (ThreeStringRecord& link : m_ContactGroups) link = ThreeStringRecord();
}

// Reads links of the form "(relationship, number, pupil id)". For "(Mother, 1, 4021)" the commas
// stand at 6 and 9 of the inner text, giving One "Mother", Two "1" and Three "4021". Blanks are
// taken out of the last two because they are compared and looked up as keys; the relationship
// keeps its own. Links beyond kContactGroupCapacity are not read.
void CParvistoPDoc::ParsePupilLinks(const std::string& text) {
  ClearPupilLinks();
  size_t open = text.find('(');
  for (int index = 0; open != std::string::npos && index < kContactGroupCapacity; ++index) {
    const size_t close = text.find(')', open + 1);
    // A bracket that is never closed gives an empty link, which fails the comma test below and
    // leaves its slot empty.
    const std::string link =
        close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
    const size_t first = link.find(',');
    const size_t second = first == std::string::npos ? first : link.find(',', first + 1);
    // Both commas are needed, and the relationship may not be empty, since an empty One marks the
    // end of the list.
    if (first != std::string::npos && second != std::string::npos && first != 0) {
      m_ContactGroups[index].One = link.substr(0, first);
      m_ContactGroups[index].Two = WithoutBlanks(link.substr(first + 1, second - first - 1));
      m_ContactGroups[index].Three = WithoutBlanks(link.substr(second + 1));
    }
    open = text.find('(', open + 1);
  }
}

// Makes sure SEEMISParent has a row for the contact before a pupil is pointed at it. An existing
// row is left as it is, so a contact shared by several pupils keeps the relationship and number of
// the link that first added it. m_ParentContact must already hold this same contact, because the
// insert takes its values from there.
void CParvistoPDoc::FindSEEMISParentContact(const std::string& contactId, int linkIndex) {
  OdbcSession* session = GetLocalSession();
  OdbcQuery query;
  std::string found;
  if (session != nullptr &&
      SUCCEEDED(query.Open(*session,
                           "SELECT RecID,Par1FirstName,Par1LastName,[Par1ContactNo],Par2FirstName,"
                           "Par2LastName,[Par2ContactNo] FROM SEEMISParent WHERE[RecID] = ?",
                           {OdbcParam::Text(contactId)})) &&
      query.MoveFirst() == S_OK)
    found = query.GetText(0);
  query.Close();
  // Nothing found also covers a query that failed or a missing session; the insert is then tried
  // and logs its own failure.
  if (found.empty()) AddSEEMISParentContact(linkIndex);
}

// Writes the contact into the Par1 columns only, with the relationship and contact number taken
// from the chosen link. The work number is stored as an empty text, as the helper's fields read
// here include none.
void CParvistoPDoc::AddSEEMISParentContact(int linkIndex) {
  const ParentContactRecord& c = m_ParentContact;
  const ThreeStringRecord& link = m_ContactGroups[linkIndex];
  // A contact without an id could not be named by any pupil's row, so it is not stored.
  if (c.ContactID.empty()) return;
  // Built for the log line alone; the statement that runs binds its values, so quotes in a name do
  // not disturb it.
  const std::string values = "('" + c.ContactID + "', '" + c.Forename + "','" + c.Surname + "','" +
                             c.Title + "','" + c.Phone + "','" + c.Mobile + "','','" + c.Email +
                             "','" + link.One + "', '" + link.Two + "')";
  if (Run(*this,
          "INSERT INTO [SEEMISParent]([RecID],[Par1FirstName],[Par1LastName],[Par1Title],"
          "[Par1HomeNo], [Par1MobileNo], [Par1WorkNo], [Par1Email], [Par1Rel], [Par1ContactNo]) "
          "VALUES (?,?,?,?,?,?,'',?,?,?)",
          {OdbcParam::Text(c.ContactID), OdbcParam::Text(c.Forename), OdbcParam::Text(c.Surname),
           OdbcParam::Text(c.Title), OdbcParam::Text(c.Phone), OdbcParam::Text(c.Mobile),
           OdbcParam::Text(c.Email), OdbcParam::Text(link.One), OdbcParam::Text(link.Two)}) != 0)
    WriteLog(
        "Parent1 contact insert failed: INSERT INTO [SEEMISParent]([RecID],[Par1FirstName],"
        "[Par1LastName],[Par1Title],[Par1HomeNo], [Par1MobileNo], [Par1WorkNo], [Par1Email], "
        "[Par1Rel], [Par1ContactNo]) VALUES " +
        values);
}

namespace mis {

int FetchProgressoParentContacts(CParvistoPDoc& doc) {
  const std::string arguments = doc.G2Un + " contacts";
  const std::string name = ProgressoRunName(arguments);
  // Asked before the run, because RunProgressoReader itself keeps a run under this name. Asked
  // afterwards, a fresh run could look like one made earlier, and the checks below would be
  // skipped.
  const bool fetched = CFetchStep::Made(name) != nullptr;
  const std::string folder = ProgressoWorkFolder(doc);
  // A failed run must never leave the contacts of an earlier one to be read.
  if (!fetched && doc.CallProgressoApp != 0) {
    const std::string old = pv::FindFileNoCase(folder, "ParentContacts.xml");
    if (!old.empty()) std::remove(old.c_str());
  }
  const int run = doc.RunProgressoReader(arguments);
  // Looked up again after the run, since the helper creates the file anew and may use other upper
  // and lower case in its name.
  const std::string written = pv::FindFileNoCase(folder, "ParentContacts.xml");
  if (!fetched && run == 1 && doc.CallProgressoApp != 0 && doc.m_nProgressoExitCode != 0 &&
      !written.empty()) {
    // A helper that says it failed may have written its file in part: it is not read.
    std::remove(written.c_str());
    // Replaces the good run that RunProgressoReader has just kept, so that the failure is what a
    // later step finds. Answering 0 also keeps the caller from reading contacts.
    CFetchStep::Run kept;
    kept.result = 0;
    kept.failed = true;
    kept.detail = "the helper program " + name + " ended with exit code " +
                  std::to_string(doc.m_nProgressoExitCode) + ", so what it wrote is not used";
    CFetchStep::Keep(name, kept);
    return 0;
  }
  if (!fetched && run == 1 && doc.CallProgressoApp != 0 &&
      pv::FindFileNoCase(folder, "ParentContacts.xml").empty()) {
    CFetchStep::Run kept;
    // The result stays 1 because the helper did run, but the run is marked as failed. The caller
    // then finds no file and logs that.
    kept.result = run;
    kept.failed = true;
    kept.detail = "the helper program " + name + " ended without writing ParentContacts.xml";
    CFetchStep::Keep(name, kept);
  }
  return run;
}

}  // namespace mis

// Answers the number of Contact elements gone through, whether or not they led to a new row or a
// pupil link. Without a readable document it answers 0 but still fills the empty parent columns of
// Temp2.
int CParvistoPDoc::GetParentContactDataProgresso() {
  ShowWait("Setting up Parent Data", false, false);
  CXmlDocument document = CreateXMLDocument();
  const std::string folder = ProgressoWorkFolder(*this);
  const int run = mis::FetchProgressoParentContacts(*this);
  std::string text;
  bool loaded = false;
  const std::string path = pv::FindFileNoCase(folder, "ParentContacts.xml");
  if (run != 1) {
    // Whatever a stopped or failed helper left is incomplete.
    if (!path.empty()) std::remove(path.c_str());
  } else if (!path.empty() && ReadFile(path, &text)) {
    const pv::DecodedText decoded = pv::DecodeXmlBytes(text);
    const std::string note = pv::FallBackNote(decoded, "ParentContacts.xml");
    if (!note.empty()) WriteLog(note);
    // The text is parsed only when decoding succeeded, and the log line below picks the decoder's
    // or the parser's error by the same test.
    loaded = decoded.ok() && document.LoadXML(decoded.text);
    if (!loaded)
      WriteLog("ParentContacts.xml could not be read: " +
               (decoded.ok() ? document.ParseError() : decoded.error));
  } else {
    WriteLog("ParentContacts.xml not found in " + folder);
  }

  int count = 0;
  OdbcSession* session = GetLocalSession();
  std::unique_ptr<OdbcTransaction> transaction;
  if (session != nullptr) transaction = std::make_unique<OdbcTransaction>(*session, true);
  try {
    if (loaded) {
      WriteLog("ParentContacts.xml load ok");
      for (const CXmlNode& contact : document.GetElementsByTagName("Contact")) {
        // Started afresh for each contact, so that an element missing from this one does not keep
        // the value of the contact before.
        m_ParentContact = ParentContactRecord();
        ParentContactRecord& c = m_ParentContact;
        for (const CXmlNode& child : contact.Children()) {
          if (!child.IsElement()) continue;
          const std::string name = child.Name();
          const std::string value = CleanString(child.Text(), 0);
          if (name == "ContactID")
            c.ContactID = value;
          else if (name == "Title")
            c.Title = value;
          else if (name == "Surname")
            c.Surname = value;
          else if (name == "Forename")
            c.Forename = value;
          else if (name == "EmailAddress")
            c.Email = value;
          else if (name == "MobileNumber")
            c.Mobile = value;
          else if (name == "PhoneNumber")
            c.Phone = value;
          else if (name == "Relationship")
            c.Relationship = value;
        }
        // The links can be parsed only after the child loop, because the Relationship element may
        // stand anywhere among the children.
        ParsePupilLinks(c.Relationship);
        for (int i = 0; i < kContactGroupCapacity && !m_ContactGroups[i].One.empty(); ++i) {
          const ThreeStringRecord& link = m_ContactGroups[i];
          // Only links numbered 1 or 2 reach the pupil's row. The number decides whether the
          // contact is taken; which column it goes to depends on what is already filled.
          if (link.Two != "1" && link.Two != "2") continue;
          FindSEEMISParentContact(c.ContactID, i);
          std::string first, second;
          OdbcQuery query;
          if (session != nullptr &&
              SUCCEEDED(query.Open(*session,
                                   "SELECT ParentRecID, ParentRecID2 FROM Temp2 WHERE [RecID]=?",
                                   {OdbcParam::Text(link.Three)})) &&
              query.MoveFirst() == S_OK) {
            first = query.GetText(0);
            second = query.GetText(1);
          }
          query.Close();
          // Empty stands for NULL, an empty text or a pupil not in Temp2. In the last case the
          // update matches no row and changes nothing.
          if (first.empty()) {
            if (Run(*this, "UPDATE Temp2 SET ParentRecID = ? WHERE [RecID] = ?",
                    {OdbcParam::Text(c.ContactID), OdbcParam::Text(link.Three)}) != 0)
              WriteLog("Update failed: UPDATE Temp2 SET ParentRecID = '" + c.ContactID +
                       "' WHERE [RecID] = '" + link.Three + "'");
          } else if (second.empty() && first != c.ContactID) {
            // The second column is used only for a different contact, so one linked twice to a
            // pupil is entered once. When both columns are filled, further contacts are passed
            // over.
            if (Run(*this, "UPDATE Temp2 SET ParentRecID2 = ? WHERE [RecID] = ?",
                    {OdbcParam::Text(c.ContactID), OdbcParam::Text(link.Three)}) != 0)
              WriteLog("Update2 failed: UPDATE Temp2 SET ParentRecID2 = '" + c.ContactID +
                       "' WHERE [RecID] = '" + link.Three + "'");
          }
        }
        ++count;
      }
    }
    // Gives '0' to pupils without a contact. This must come after all the contacts, because '0' is
    // not empty to the tests above and would block a real one.
    const char* const fillFirst =
        "UPDATE Temp2 SET ParentRecID = '0' WHERE [ParentRecID] IS NULL OR [ParentRecID] =''";
    if (Run(*this, fillFirst, {}) != 0)
      WriteLog(std::string("Update ParentRecID update failed: ") + fillFirst);
    const char* const fillSecond =
        "UPDATE Temp2 SET ParentRecID2 = '0' WHERE [ParentRecID2] IS NULL OR [ParentRecID2] =''";
    if (Run(*this, fillSecond, {}) != 0)
      WriteLog(std::string("Update ParentRecID2 update failed: ") + fillSecond);
    if (transaction) transaction->Commit();
  } catch (const std::exception&) {
    // A stop part-way leaves the contacts and links as they were.
    if (transaction) transaction->Rollback();
    WriteLog("Unspecified Error reading Progresso parent data");
    MessageBox("Unspecified Error occured", "Parvisto", MB_OK);
  }
  CloseWait();
  return count;
}

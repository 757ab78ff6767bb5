// What the readers of the helper-program MIS kinds share: the helper's files in their
// sub-folder, running the helper from an argument vector in the program folder with a
// time limit, loading the XML file it left there, the DateGenerated test and the
// staging of pupils and contacts in Temp2 and SEEMISParent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/XmlDocument.h"

class CParvistoPDoc;
class OdbcTransaction;

namespace mis {

class QuotedSql;

// One support file of a helper: name and extension ("NLog" + "config").
struct HelperFile {
  const char* name;
  const char* extension;
};

// The text of the first DateGenerated element ("" when there is none) equals today's
// date as "%d/%m/%Y"; otherwise "Date on file invalid: " and the text are logged.
bool CheckDateGenerated(CParvistoPDoc* doc, const CXmlDocument& xml);

// Runs the helper `program` (`exe` with `args` in `folder`) and waits for it at most
// `limitMs`, with the shared database free meanwhile (the wait counts as the request
// `requestName`). A helper that ends soon is waited for without pumping the main window;
// once it has run 3 s the please-wait window offers Cancel, and Cancel stops it. A
// pv::kRun... result; `exitCode` is set when it finished.
int RunHelperProgram(CParvistoPDoc& doc, const std::string& program, const std::string& requestName,
                     const std::string& exe, const std::vector<std::string>& args,
                     const std::string& folder, int limitMs, int* exitCode);

// A time's local date as "%Y-%m-%d" and as "%d/%m/%Y".
std::string IsoDate(long long t);
std::string TextDate(long long t);

// An attendance mark counts when any one of its characters occurs in the codes text.
bool MarkHasCode(const std::string& mark, const std::string& codes);

// The session a mark puts its pupil on the list for: "AM", "PM" (absences, lates 0),
// "LATE AM", "LATE PM" (lates 1), or "" when the mark does not count. The session's switch
// must be on and its codes hold one of the mark's characters. A two-pass reader hands all
// AM absences over before the PM ones: pass 0 takes the AM absences and all lates, pass
// 1 the PM absences; pass -1 takes everything in one go.
std::string TargetSession(const CParvistoPDoc* doc, int lates, const std::string& session,
                          const std::string& mark, int pass);

// The text of an element's child elements by exact name: values[i] gets the text of the
// last child named names[i], "" when there is none. Each value is cleaned for SQL.
void ReadChildren(CParvistoPDoc* doc, const CXmlNode& element,
                  const std::vector<const char*>& names, std::vector<std::string>* values);

// The decimal number at the start of a text (blanks and a sign allowed), 0 without one.
int LeadingInt(const std::string& text);

// The SEEMISParent rows with this RecID (0 also when the query cannot run).
int ContactExists(CParvistoPDoc* doc, const std::string& contactId);

// The Temp2 pupil row with its two contact links, from the ten values in column order:
// Forename, RecID, Surname, Yr_Reg, Yr, Reg, House, ParentRecID, ParentRecID2, Language.
QuotedSql InsertLinkedPupil(std::vector<std::string> values);
// The frame's contact-keyed SEEMISParent row, from the ten values in column order: RecID,
// first name, last name, title, home, mobile, work, e-mail, relationship, contact order.
QuotedSql InsertContactRow(std::vector<std::string> values);
// A staged pupil's two contact links.
QuotedSql UpdateContactLinks(const std::string& first, const std::string& second,
                             const std::string& pupilId);

// Runs one statement on the local database: true when it succeeded; a failure is
// logged as `failureText` followed by the statement.
bool RunStatement(CParvistoPDoc* doc, const std::string& sql, const std::string& failureText);

class CHelperFrame {
 public:
  CHelperFrame(CParvistoPDoc* doc, std::string subFolder, std::string program);

  std::string ProgramFolder() const;
  // The MIS the helper reads, as the office knows it ("Scholarpack").
  std::string MisName() const;
  // The helper program's file name ("Gaskolin.exe").
  const std::string& Program() const { return m_strProgram; }
  std::string HelperFolder() const;

  // Fetches each file of the list that is missing from the helper folder; configuration
  // files travel as ".config.txt" and are renamed once verified.
  void FetchMissingFiles(const std::string& logText, const std::vector<HelperFile>& files);

  // Runs the helper with these arguments in the program folder and waits for it at most
  // the document's helper time limit; its output files of an earlier run are deleted first.
  // 1 when it ran or running is switched off, 0 when it could not be started or was
  // stopped at the limit: then its output files are deleted, "Helper program timed out: "
  // with the program and command word is logged and shown. While it runs, the please-wait
  // window offers Cancel, which stops it the same way. An exit code other than 0 is
  // logged, and a run that was to write files then gives 0 too, its files deleted unread.
  int Run(const std::vector<std::string>& args, const std::string& commandWord,
          const std::vector<std::string>& outputs);
  // In a command's fetch step (core/FetchStep.h) the run is kept; in its write step the
  // run kept then answers without running again.
  bool TimedOut() const { return m_bTimedOut; }
  // The exit code of the last run that finished (0 before any).
  int ExitCode() const { return m_nExitCode; }

  // Full path of the file in the program folder, case ignored; "" when absent.
  std::string FindOutput(const std::string& fileName) const;
  // Loads the named file of the program folder. A missing file fails quietly; one that
  // is empty, cut or not well-formed fails with "<file> could not be read: <reason>"
  // in the log. A declared encoding other than UTF-8 is converted to UTF-8.
  bool Load(const std::string& fileName, CXmlDocument* xml);
  // Load, then " load ok" in the log (under `loggedName`) and the DateGenerated test; a
  // file not of today shows `outOfDate`. True only for a file of today. In a command's
  // fetch step a file that cannot be read or is not of today stops the command instead,
  // said once.
  bool LoadOfToday(const std::string& fileName, const std::string& loggedName, CXmlDocument* xml,
                   const std::string& outOfDate);
  // Hands one counted mark's pupil to the call list; 1 when AddStudent took it.
  int HandOver(const std::string& pupil, const std::string& session, const std::string& mark);
  // Hands over every counted mark of the records (their child elements named by
  // `fields`: mark, pupil, session) in one write transaction, in two passes (all AM
  // absences first) or one; an empty mark of an absence search reads as "-" when
  // `dashForEmpty`. The number AddStudent took; 0 after a stop part-way, and in a
  // command's fetch step, which hands over nothing.
  int HandOverMarks(const std::vector<CXmlNode>& records, const std::vector<const char*>& fields,
                    int lates, bool twoPasses, bool dashForEmpty, const std::string& operation);
  // Deletes each file from the program folder, case ignored; a missing one is no error.
  void DeleteOutputs(const std::vector<std::string>& fileNames);

  // The frame's Temp2 pupil row (ten columns); a pupil already staged is skipped, one
  // without a surname rejected (logged); the wait window's position moves to `index`.
  void StagePupil(int index, const std::string& forename, const std::string& recId,
                  const std::string& surname, const std::string& yr, const std::string& reg,
                  const std::string& house);
  // Links the contact to the pupil's first free place (ParentRecID, then ParentRecID2);
  // with firstTakesZero a ParentRecID of "0" counts as free too.
  void LinkContact(const std::string& pupilId, const std::string& contactId, bool firstTakesZero);
  // Empty or NULL links become "0".
  void CloseLinks();

  // The write transaction of one operation on the local database (none without one).
  std::unique_ptr<OdbcTransaction> BeginWrite();
  // Commits; a failure is logged with the operation's name.
  void Commit(std::unique_ptr<OdbcTransaction>& transaction, const std::string& operation);
  // Rolls back after a stop part-way, logging and showing why.
  void Abandon(std::unique_ptr<OdbcTransaction>& transaction, const std::string& logText,
               const std::string& message);

  CParvistoPDoc* Doc() const { return m_pDoc; }

 private:
  int RunNow(const std::vector<std::string>& args, const std::string& commandWord,
             const std::vector<std::string>& outputs);
  // In a command's fetch step, a file of the helper that cannot be taken stops the command.
  void KeepFileFailure(const std::string& fileName, const std::string& detail);

  CParvistoPDoc* m_pDoc;
  std::string m_strSubFolder;
  std::string m_strProgram;
  bool m_bTimedOut = false;
  bool m_bCancelled = false;  // the office stopped the last run
  int m_nExitCode = 0;        // of the last run that finished
};

}  // namespace mis

/*
 * Runs a helper program that writes XML files, loads those files, and turns their records into
 * handed-over marks or rows of the staging table Temp2. CHelperFrame::Run goes through RunNow to
 * the free function RunHelperProgram, and its outcome is kept in CFetchStep under the program name
 * and command word, so a later step of the same command can be answered without a second run. Load
 * and LoadOfToday then read what was written and keep their failures in the same place. For marks,
 * HandOverMarks works inside one transaction; for pupils, StagePupil comes first, then LinkContact
 * for each contact, and CloseLinks last. The flags for timed out, cancelled and exit code belong
 * to the latest real run and are reset at the start of RunNow.
 */
#include "mis/HelperFrame.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/CommandWriteLock.h"
#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "mis/QuotedSql.h"
#include "platform/Clock.h"
#include "platform/FileLookup.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/PathMap.h"
#include "platform/ProcessRunner.h"
#include "platform/Prompter.h"
#include "platform/TextDecoder.h"
#include "server/MyDownloadClass.h"
#include "server/UpdateFileOps.h"

namespace mis {

// Returns the process runner's own outcome value, which RunNow compares with the pv::kRun
// constants. The exit code goes to *exitCode and has a meaning only when the run finished.
int RunHelperProgram(CParvistoPDoc& doc, const std::string& program, const std::string& requestName,
                     const std::string& exe, const std::vector<std::string>& args,
                     const std::string& folder, int limitMs, int* exitCode) {
  CRequestWithoutLock outside(requestName);
  // A helper that hangs is waited for behind the please-wait window, which offers Cancel
  // once the helper has run a while; the time limit still ends it. A helper that ends
  // soon (the usual run) is waited for without pumping the window, which would let the
  // main window read the shared database meanwhile.
  const auto started = std::chrono::steady_clock::now();
  // Remembered before the run, because the window may be opened below: one that was already open
  // belongs to the caller and must still be open on return.
  const bool wasOpen = doc.IsWaitOpen();
  bool cancelShown = false;
  auto keepWaiting = [&] {
    // Cut to whole seconds, so a helper that ends after 2.9 seconds still counts as 2 and no
    // message is pumped for it. From 3 on, each call updates the status line and pumps.
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - started);
    if (waited.count() < 3) return true;
    if (!cancelShown) {
      cancelShown = true;
      // An open window is shown again with its own text, so the caller's wording survives while
      // Cancel is added. This is done once per run; later calls change only the status line.
      doc.ShowWait(doc.IsWaitOpen() ? doc.WaitText() : "Reading the MIS", false, true);
    }
    doc.SetWaitStatusLine("Waiting for " + program + " (" + std::to_string(waited.count()) +
                          " s) - Cancel stops it");
    // False ends the wait, either because the message pump returned 0 or because Cancel was
    // pressed. RunNow treats both as a stopped run.
    return doc.PumpMessages() != 0 && doc.IsWaitCancelled() == 0;
  };
  const int run =
      doc.ProcessRunner().RunAndWaitWhile(exe, args, folder, limitMs, exitCode, keepWaiting);
  // A window that was there before only loses the waiting line, while one opened here is closed.
  // If the helper ended within the first seconds, neither applies.
  if (cancelShown && wasOpen) doc.SetWaitStatusLine("");
  if (cancelShown && !wasOpen) doc.CloseWait();
  return run;
}

// Local calendar date as year-month-day, for instance 2024-03-05; TextDate gives the same day as
// 05/03/2024.
std::string IsoDate(long long t) {
  const std::tm local = pv::LocalTime(static_cast<std::time_t>(t));
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

std::string TextDate(long long t) {
  const std::tm local = pv::LocalTime(static_cast<std::time_t>(t));
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y", &local);
  return text;
}

// Compares text, not dates: the first DateGenerated element must match today's TextDate character
// for character, so 5/3/2024 is refused where 05/03/2024 passes. A file without the element gives
// an empty text, which matches no day and is refused too.
bool CheckDateGenerated(CParvistoPDoc* doc, const CXmlDocument& xml) {
  const std::vector<CXmlNode> dates = xml.GetElementsByTagName("DateGenerated");
  const std::string onFile = dates.empty() ? std::string() : dates.front().Text();
  if (onFile == TextDate(pv::GetClock().Now())) return true;
  doc->WriteLog("Date on file invalid: " + onFile);
  return false;
}

// True as soon as one character of the mark is among the codes: mark "LN" with codes "NO" matches
// through the N. An empty mark or an empty code list gives false.
bool MarkHasCode(const std::string& mark, const std::string& codes) {
  return !mark.empty() && mark.find_first_of(codes) != std::string::npos;
}

// Gives the session name to hand a mark over under, or an empty text when the mark is not wanted.
// Pass -1 looks at both halves of the day, pass 0 leaves out PM absences and pass 1 leaves out AM
// absences. With lates 0 and pass 0, a "PM" record gives nothing even if its code matches; it is
// picked up in pass 1.
std::string TargetSession(const CParvistoPDoc* doc, int lates, const std::string& session,
                          const std::string& mark, int pass) {
  if (lates == 0) {
    if (pass != 1 && doc->AM != 0 && session == "AM" && MarkHasCode(mark, doc->ReasonCodes))
      return "AM";
    if (pass != 0 && doc->PM != 0 && session == "PM" && MarkHasCode(mark, doc->ReasonCodes))
      return "PM";
    return "";
  }
  // Lates are settled completely in pass 0 or -1. Without this line a two-pass search would hand
  // each late mark over twice.
  if (pass == 1) return "";
  if (doc->LATE != 0 && session == "AM" && MarkHasCode(mark, doc->LateCodes)) return "LATE AM";
  if (doc->LATEPM != 0 && session == "PM" && MarkHasCode(mark, doc->LateCodes)) return "LATE PM";
  return "";
}

// values[i] always belongs to names[i], so callers rely on position. The vector is refilled with
// empty texts first, which keeps a child missing from this record from showing the previous
// record's value. Names must match in case, and if a child is repeated the last one wins.
void ReadChildren(CParvistoPDoc* doc, const CXmlNode& element,
                  const std::vector<const char*>& names, std::vector<std::string>* values) {
  values->assign(names.size(), std::string());
  for (CXmlNode child = element.FirstChild(); child; child = child.NextSibling()) {
    if (!child.IsElement()) continue;
    const std::string name = child.Name();
    for (size_t i = 0; i < names.size(); ++i)
      if (name == names[i]) (*values)[i] = doc->CleanString(child.Text(), 0);
  }
}

// Reads the number at the start and ignores the rest: "12B" gives 12, while "B12" and an empty
// text give 0.
int LeadingInt(const std::string& text) {
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Returns the number of rows with this RecID, so callers should test for more than 0 rather than
// for exactly 1.
int ContactExists(CParvistoPDoc* doc, const std::string& contactId) {
  return QueryCount(doc, QuotedSql("SELECT count(*) FROM [SEEMISParent] WHERE[RecID] = ?",
                                   {doc->CleanString(contactId, 0)}));
}

// The ten values are bound by position, in the order of the column list: forename comes first,
// then RecID, then surname. Swapping two would store them in the wrong columns without any error.
QuotedSql InsertLinkedPupil(std::vector<std::string> values) {
  return QuotedSql(
      "INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],[House],[ParentRecID],"
      "[ParentRecID2],[Language]) VALUES(?,?,?,?,?,?,?,?,?,?)",
      std::move(values));
}

// Ten values in column order, beginning with the contact's RecID and ending with Par1ContactNo.
QuotedSql InsertContactRow(std::vector<std::string> values) {
  return QuotedSql(
      "INSERT INTO [SEEMISParent]([RecID],[Par1FirstName],[Par1LastName],[Par1Title],[Par1HomeNo], "
      "[Par1MobileNo], [Par1WorkNo], [Par1Email], [Par1Rel], [Par1ContactNo]) VALUES "
      "\t\t\t\t\t\t (?, ?,?,?,?,?,?,?,?, ?)",
      std::move(values));
}

// Sets both links at once whatever they held before, unlike LinkContact, which fills the first
// free one. The pupil's id goes last in the value list because the WHERE clause comes last.
QuotedSql UpdateContactLinks(const std::string& first, const std::string& second,
                             const std::string& pupilId) {
  return QuotedSql("UPDATE Temp2 SET [ParentRecID]=?,[ParentRecID2]=? WHERE RecID=?",
                   {first, second, pupilId});
}

// A failed statement is logged with its full text and reported as false, not thrown, so an import
// that ignores the result goes on with the next row.
bool RunStatement(CParvistoPDoc* doc, const std::string& sql, const std::string& failureText) {
  if (doc->GetCurrentDayTable().ExecuteSQL(sql) == S_OK) return true;
  doc->WriteLog(failureText + sql);
  return false;
}

// subFolder does three jobs: it is the helper's folder below the program folder, the path its
// files are downloaded from, and, through MisName, the MIS named in messages.
CHelperFrame::CHelperFrame(CParvistoPDoc* doc, std::string subFolder, std::string program)
    : m_pDoc(doc), m_strSubFolder(std::move(subFolder)), m_strProgram(std::move(program)) {}

std::string CHelperFrame::MisName() const {
  if (m_strSubFolder == "TeacherCenter") return "TeacherCentre";
  if (m_strSubFolder == "IntegrisDataShare") return "Integris DataShare";
  return m_strSubFolder;
}

std::string CHelperFrame::ProgramFolder() const { return m_pDoc->GetAppPath(); }

// Only the helper's own files live here. It is started with ProgramFolder as its folder, and its
// output is looked for there.
std::string CHelperFrame::HelperFolder() const {
  return pv::ResolvePathNoCase(pv::JoinPath(ProgramFolder(), m_strSubFolder));
}

void CHelperFrame::FetchMissingFiles(const std::string& logText,
                                     const std::vector<HelperFile>& files) {
  m_pDoc->WriteLog(logText);
  const std::string folder = HelperFolder();
  for (const HelperFile& file : files) {
    const std::string fileName = std::string(file.name) + "." + file.extension;
    // A file that is present under any spelling of case is left alone, so this fills gaps and does
    // not update.
    if (!pv::FindFileNoCase(folder, fileName).empty()) continue;
    // A config file travels with .txt added and gets its real name only after the digest check.
    // With name "Reader.exe" and extension "config", "Reader.exe.config.txt" is downloaded and
    // then renamed to "Reader.exe.config".
    const bool config = std::string(file.extension) == "config";
    const std::string extension = config ? "config.txt" : file.extension;
    updatefiles::CreateFolder(folder);
    CMyDownloadClass& downloader = m_pDoc->GetDownloader();
    // The download object serves one file at a time: a worker still running from the
    // last file is waited for rather than left to refuse this one.
    downloader.Wait();
    downloader.SetMaxBytes(CMyDownloadClass::Megabytes(m_pDoc->MaxHelperDownloadMB));
    // Stays -1 if the download could not be started. Only state 2 leads on to the digest check and
    // the rename.
    int state = -1;
    if (downloader.StartDownload(m_pDoc->m_strWebHost, "/" + m_strSubFolder + "/" + file.name,
                                 "." + extension, folder, file.name, extension, m_pDoc->ProxyUN,
                                 m_pDoc->ProxyPW, m_pDoc->ProxyAddress, m_pDoc->ProxyPort) == 0)
      state = m_pDoc->WaitForDownload(31);
    const std::string local = pv::JoinPath(folder, std::string(file.name) + "." + extension);
    // Nothing fetched is run or loaded before its digest is checked; a file that fails
    // is deleted, so the next start-up fetches it again.
    if (state == 2 && !m_pDoc->VerifyDownloadedFile(local)) state = -1;
    m_pDoc->WriteLog("thread status: " + std::to_string(state));
    if (state == 2 && config) {
      const std::string target = pv::JoinPath(folder, fileName);
      updatefiles::RemoveFile(pv::ResolvePathNoCase(target));
      updatefiles::MoveNoOverwrite(local, target);
    }
  }
}

// Returns 1 when the caller may go on to the output files and 0 when the run gave nothing to read.
// A helper that ended but left out an expected file still returns 1, with the failure noted in
// CFetchStep.
int CHelperFrame::Run(const std::vector<std::string>& args, const std::string& commandWord,
                      const std::vector<std::string>& outputs) {
  // The arguments are not part of this key. Two runs of one program that ask for different things
  // therefore need different command words, or the second would be answered with the first one's
  // result.
  const std::string name = m_strProgram + " " + commandWord;
  // In a command's write step the run made in its fetch step answers; its files are there.
  if (const CFetchStep::Run* made = CFetchStep::Made(name)) {
    // Put back along with the result, so a caller that looks at the flag sees the same as straight
    // after the real run.
    m_bTimedOut = made->timedOut;
    return made->result;
  }
  CFetchStep::Run kept;
  kept.result = RunNow(args, commandWord, outputs);
  kept.timedOut = m_bTimedOut;
  // RunNow returns 0 for four reasons, told apart here by its flags. The order matters: a timeout
  // or a Cancel leaves the exit code at 0, so the last branch, could not be started, is right only
  // once the other three are ruled out.
  if (kept.result == 0) {
    kept.failed = true;
    kept.detail = kept.timedOut
                      ? "the " + MisName() + " helper program " + name +
                            " timed out: it did not finish in time"
                  : m_bCancelled
                      ? "the " + MisName() + " helper program " + name +
                            " was stopped before it finished (Cancel)"
                  : m_nExitCode != 0
                      ? "the " + MisName() + " helper program " + name +
                            " ended with exit code " + std::to_string(m_nExitCode) +
                            ", so what it wrote is not used"
                      : "the " + MisName() + " helper program " + name + " could not be started";
  }
  // Catches a run that passed but left a file out; the first missing one is named and the rest are
  // skipped. A helper that ends with code 3 and writes nothing arrives here with result 1 and gets
  // its exit code added to the text. With CallProgressoApp 0 no helper ran, so nothing is expected
  // of it.
  for (const std::string& output : outputs) {
    if (kept.failed || m_pDoc->CallProgressoApp == 0 || !FindOutput(output).empty()) continue;
    kept.failed = true;
    kept.detail = "the " + MisName() + " helper program " + name + " ended without writing " +
                  output +
                  (m_nExitCode != 0 ? " (its exit code was " + std::to_string(m_nExitCode) + ")"
                                    : std::string());
  }
  CFetchStep::Keep(name, kept);
  return kept.result;
}

int CHelperFrame::RunNow(const std::vector<std::string>& args, const std::string& commandWord,
                         const std::vector<std::string>& outputs) {
  m_bTimedOut = false;
  m_bCancelled = false;
  m_nExitCode = 0;
  // With the setting off nothing is started or deleted, and 1 lets the caller read whatever files
  // are already in the program folder.
  if (m_pDoc->CallProgressoApp == 0) return 1;
  const std::string exe = pv::ResolvePathNoCase(pv::JoinPath(HelperFolder(), m_strProgram));
  // A helper that runs and writes nothing must not leave an earlier run's file to be read
  // as this run's (the contacts file has no date of its own to refuse it by).
  std::error_code ec;
  // Without the program no new files can come, so the earlier ones are then left in place. The
  // error code form makes a failed lookup count as no program instead of throwing.
  if (std::filesystem::is_regular_file(exe, ec)) DeleteOutputs(outputs);
  int exitCode = 0;
  const int run = RunHelperProgram(*m_pDoc, m_strProgram, m_strProgram + " " + commandWord, exe,
                                   args, ProgramFolder(), m_pDoc->m_nHelperWaitMs, &exitCode);
  if (run == pv::kRunNotStarted) return 0;
  if (run == pv::kRunStopped) {
    // Set before returning so that Run can word the failure as a Cancel. The files go too, as a
    // stopped helper may have written only part of them.
    m_bCancelled = true;
    DeleteOutputs(outputs);
    const std::string text = "Helper program stopped (Cancel): " + m_strProgram + " " + commandWord;
    m_pDoc->WriteLog(text);
    if (!CFetchStep::Fetching()) m_pDoc->MessageBox(text, "Parvisto", MB_OK | MB_ICONERROR);
    return 0;
  }
  // Recorded only for a helper that ended by itself; after a stop or a timeout m_nExitCode stays
  // 0.
  if (run == pv::kRunFinished) m_nExitCode = exitCode;
  if (run == pv::kRunFinished && exitCode != 0) {
    m_pDoc->WriteLog("Helper program ended with exit code " + std::to_string(exitCode) + ": " +
                     m_strProgram + " " + commandWord);
    // A helper that says it failed may have written its files in part, or from a MIS
    // that answered in part: none of them is read as the MIS's answer. (One that wrote
    // nothing is said so by the caller.)
    bool wrote = false;
    // One file found is enough to discard the whole set. If none is found the function falls
    // through and returns 1, and the loop in Run then reports the missing file together with the
    // exit code.
    for (const std::string& output : outputs) wrote = wrote || !FindOutput(output).empty();
    if (wrote) {
      DeleteOutputs(outputs);
      return 0;
    }
  }
  if (run == pv::kRunTimedOut) {
    m_bTimedOut = true;
    // What the helper left may be half written: nothing of it is read.
    DeleteOutputs(outputs);
    const std::string text = "Helper program timed out: " + m_strProgram + " " + commandWord;
    m_pDoc->WriteLog(text);
    // A command's fetch step stops on it and says so once, in its own words.
    if (!CFetchStep::Fetching()) m_pDoc->MessageBox(text, "Parvisto", MB_OK | MB_ICONERROR);
    return 0;
  }
  return 1;
}

std::string CHelperFrame::FindOutput(const std::string& fileName) const {
  return pv::FindFileNoCase(ProgramFolder(), fileName);
}

// On failure *xml is empty, the file is deleted and the reason is both logged and kept. A file
// that is not there at all just gives false, with nothing logged or kept, since Run has already
// dealt with missing outputs.
bool CHelperFrame::Load(const std::string& fileName, CXmlDocument* xml) {
  const std::string path = FindOutput(fileName);
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string reason;
  if (!in.good() && !in.eof())
    reason = "read error";
  else if (bytes.empty())
    reason = "the file is empty";
  else {
    // Decoding comes before parsing so that wrong bytes and bad XML are reported as different
    // reasons. A note about a fallback is logged even when the file then loads.
    const pv::DecodedText decoded = pv::DecodeXmlBytes(bytes);
    const std::string note = pv::FallBackNote(decoded, fileName);
    if (!note.empty()) m_pDoc->WriteLog(note);
    if (!decoded.ok())
      reason = decoded.error;
    else if (!xml->LoadXML(decoded.text))
      reason = xml->ParseError();
  }
  if (!reason.empty()) {
    m_pDoc->WriteLog(fileName + " could not be read: " + reason);
    // A command's fetch step stops on it, before anything is changed.
    KeepFileFailure(fileName, fileName + " that the " + MisName() + " helper program " +
                                  m_strProgram + " wrote could not be read (" + reason + ")");
    // A file that is reused through the day would fail every later read too: without it
    // the next read has the helper write it again.
    updatefiles::RemoveFile(path);
    *xml = CXmlDocument();
    return false;
  }
  return true;
}

// The date is tested only after a good load. An out-of-date file gives false but, unlike an
// unreadable one, is not deleted.
bool CHelperFrame::LoadOfToday(const std::string& fileName, const std::string& loggedName,
                               CXmlDocument* xml, const std::string& outOfDate) {
  if (!Load(fileName, xml)) return false;
  m_pDoc->WriteLog(loggedName + " load ok");
  if (CheckDateGenerated(m_pDoc, *xml)) return true;
  // A command's fetch step stops on it and says so once, in its own words.
  if (CFetchStep::Fetching())
    KeepFileFailure(fileName, fileName + " that the " + MisName() + " helper program " +
                                  m_strProgram + " wrote is not of today (" + outOfDate + ")");
  else
    m_pDoc->MessageBox(outOfDate, "Parvisto", MB_OK);
  return false;
}

// Kept under program and file name, where Run uses program and command word, so the failure of a
// file stands beside the outcome of the run that wrote it.
void CHelperFrame::KeepFileFailure(const std::string& fileName, const std::string& detail) {
  CFetchStep::Run run;
  run.failed = true;
  run.detail = detail;
  CFetchStep::Keep(m_strProgram + " " + fileName, run);
}

// Returns 1 or 0 rather than AddStudent's own value, so that the sum in HandOverMarks is a count
// of marks accepted.
int CHelperFrame::HandOver(const std::string& pupil, const std::string& session,
                           const std::string& mark) {
  m_pDoc->WriteLog("Getting data for : " + pupil + " " + session + " " + mark);
  return m_pDoc->AddStudent(pupil, session, mark) != 0 ? 1 : 0;
}

// The field list must begin with mark, pupil and session in that order, because v[0], v[1] and
// v[2] are used by position. Returns how many marks AddStudent accepted.
int CHelperFrame::HandOverMarks(const std::vector<CXmlNode>& records,
                                const std::vector<const char*>& fields, int lates, bool twoPasses,
                                bool dashForEmpty, const std::string& operation) {
  // A command's fetch step has had the file read; the marks are handed over in its write
  // step.
  if (CFetchStep::Fetching()) return 0;
  int count = 0;
  std::unique_ptr<OdbcTransaction> transaction = BeginWrite();
  try {
    std::vector<std::string> v;
    // Two passes run 0 and then 1, so the AM absences of all records are handed over before the
    // first PM one. Otherwise the loop runs once with -1 and keeps the order of the file.
    for (int pass = twoPasses ? 0 : -1; pass < (twoPasses ? 2 : 0); ++pass) {
      for (const CXmlNode& record : records) {
        ReadChildren(m_pDoc, record, fields, &v);
        // Gives a missing mark a character that can match, since MarkHasCode refuses an empty one.
        // It counts as an absence only if ReasonCodes contains "-", and it is not done for lates.
        if (dashForEmpty && lates == 0 && v[0].empty()) v[0] = "-";
        const std::string session = TargetSession(m_pDoc, lates, v[2], v[0], pass);
        if (!session.empty()) count += HandOver(v[1], session, v[0]);
      }
    }
    Commit(transaction, operation);
  } catch (const std::exception& e) {
    Abandon(transaction, "Unspecified Error in " + operation + ": " + e.what(),
            "Unspecified Error occured");
    // The rows counted so far were undone with the transaction, so none may be reported.
    count = 0;
  }
  return count;
}

void CHelperFrame::DeleteOutputs(const std::vector<std::string>& fileNames) {
  for (const std::string& name : fileNames) {
    const std::string path = FindOutput(name);
    if (!path.empty()) updatefiles::RemoveFile(path);
  }
}

// A pupil already in Temp2 is skipped, so the first record wins over later duplicates. Yr_Reg is
// joined from its parts, year "7" and group "B" giving "7B". Both parent links start empty, which
// is what LinkContact takes as free. The index only moves the progress display.
void CHelperFrame::StagePupil(int index, const std::string& forename, const std::string& recId,
                              const std::string& surname, const std::string& yr,
                              const std::string& reg, const std::string& house) {
  if (m_pDoc->IsStudentInTemp2(recId) > 0) return;
  const QuotedSql sql = InsertLinkedPupil({forename, recId, surname, yr + reg, yr, reg, house, "",
                                           "", std::to_string(m_pDoc->DefaultScriptID)});
  // Tested after the statement is built, so that the log shows the whole rejected row.
  if (surname.empty()) {
    m_pDoc->WriteLog("Student insert rejected: " + sql.Text());
    return;
  }
  m_pDoc->SetWaitPos(index);
  RunStatement(m_pDoc, sql, "Student insert failed: ");
}

// Puts the contact in the pupil's first free link. With links "12,0" the first is taken and the
// contact goes to ParentRecID2; with "12,15" both are taken and it is dropped. firstTakesZero
// decides whether a "0" in the first link counts as free; in the second link it always does.
void CHelperFrame::LinkContact(const std::string& pupilId, const std::string& contactId,
                               bool firstTakesZero) {
  const std::string links = m_pDoc->GetParentRecIDList(pupilId);
  const size_t comma = links.find(',');
  const std::string first = links.substr(0, comma);
  const std::string second = comma == std::string::npos ? "" : links.substr(comma + 1);
  if (first.empty() || (firstTakesZero && first == "0"))
    RunStatement(
        m_pDoc,
        QuotedSql("UPDATE Temp2 SET ParentRecID = ? WHERE [RecID] = ?", {contactId, pupilId}),
        "Update failed: ");
  else if (second.empty() || second == "0")
    RunStatement(
        m_pDoc,
        QuotedSql("UPDATE Temp2 SET ParentRecID2 = ? WHERE [RecID] = ?", {contactId, pupilId}),
        "Update2 failed: ");
}

// Run once all contacts are linked, as it covers every row of Temp2. If it ran earlier, a first
// link set to '0' would look taken to LinkContact calls without firstTakesZero, and the contact
// would land in the second link.
void CHelperFrame::CloseLinks() {
  RunStatement(
      m_pDoc, "UPDATE Temp2 SET ParentRecID = '0' WHERE [ParentRecID] IS NULL OR [ParentRecID] =''",
      "Update ParentRecID update failed: ");
  RunStatement(
      m_pDoc,
      "UPDATE Temp2 SET ParentRecID2 = '0' WHERE [ParentRecID2] IS NULL OR [ParentRecID2] =''",
      "Update ParentRecID2 update failed: ");
}

// Without a local session this gives null, which Commit and Abandon both accept; the caller's
// writes then run without a transaction around them.
std::unique_ptr<OdbcTransaction> CHelperFrame::BeginWrite() {
  OdbcSession* session = m_pDoc->GetLocalSession();
  if (session == nullptr) return nullptr;
  return std::make_unique<OdbcTransaction>(*session, true);
}

// Leaves the caller's pointer empty whether or not the commit worked; a failed commit is logged
// under the operation's name.
void CHelperFrame::Commit(std::unique_ptr<OdbcTransaction>& transaction,
                          const std::string& operation) {
  if (transaction && FAILED(transaction->Commit()))
    m_pDoc->WriteLog(operation + ": the rows could not be committed");
  transaction.reset();
}

// The rollback comes before the message box, so the transaction is not held open while the box
// waits for an answer.
void CHelperFrame::Abandon(std::unique_ptr<OdbcTransaction>& transaction,
                           const std::string& logText, const std::string& message) {
  if (transaction) transaction->Rollback();
  transaction.reset();
  m_pDoc->WriteLog(logText);
  m_pDoc->MessageBox(message, "Parvisto", MB_OK | MB_ICONERROR);
}

}  // namespace mis

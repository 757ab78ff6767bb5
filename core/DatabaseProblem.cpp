/*
 * Turns the write problems that the database sessions have kept into one message for the office. A
 * command clears old problems first and runs its statements, then ReportDatabaseProblem takes what
 * each session met, finds the database file, has the message worded, and logs and shows it. The
 * wording rests on the state of the file and its folder as well as on the kind of problem, since
 * the driver's answer alone can mislead.
 */
#include "core/DatabaseProblem.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "platform/OdbcInstaller.h"
#include "platform/OdbcSession.h"
#include "platform/PlainFile.h"
#include "platform/Prompter.h"

namespace {

// The local session of the table objects and the uploads' connection: both change the
// same file.
std::vector<OdbcSession*> Sessions(CParvistoPDoc& doc) {
  std::vector<OdbcSession*> out;
  // The local session goes in first, so its problem is the one reported when both connections met
  // one.
  if (OdbcSession* local = doc.GetLocalSession()) out.push_back(local);
  OdbcSession* uploads = doc.GetADOConnection();
  // The uploads' connection may be the same session as the local one, which is then listed only
  // once.
  if (uploads != nullptr && uploads->IsOpen() && (out.empty() || uploads != out[0]))
    out.push_back(uploads);
  return out;
}

}  // namespace

void ForgetDatabaseProblems(CParvistoPDoc& doc) {
  // Taking a problem also clears it in the session; the value is dropped here.
  for (OdbcSession* session : Sessions(doc)) session->TakeWriteProblem();
}

std::string DiskProblemText(OdbcWriteProblem problem) {
  return problem == OdbcWriteProblem::kFull
             ? "the disk that holds its database is full."
             : "the disk (or the network share) that holds its database could not be written to.";
}

std::string DatabaseProblemMessage(OdbcWriteProblem problem, const std::string& file,
                                   const std::string& command) {
  const std::string where = "\n\nDatabase: " + (file.empty() ? std::string("PV_DATA_P") : file);
  // A file removed under an open connection reads to the driver as one that can only be
  // read: it is said as what it is.
  std::string path = file;
  // For "file:/data/pv.db?mode=rw" the '?' is at 16, so 11 characters from position 5 give
  // "/data/pv.db". Without a '?' the count stays huge and the whole rest is taken.
  if (path.compare(0, 5, "file:") == 0) path = path.substr(5, path.find('?') - 5);  // a URI
  std::error_code missing;
  // Comes before the tests of the problem's kind, so a vanished file is named whatever the driver
  // reported. When the file system cannot answer, the error code is set and the kind decides
  // instead.
  if (!path.empty() && !std::filesystem::exists(path, missing) && !missing)
    return "Parvisto could not save to its database: the database file is no longer there. It "
           "was removed, renamed or moved (or its shared folder was disconnected) while "
           "Parvisto was using it." +
           where +
           "\n\nPlease put the file back where it was (or ask whoever looks after the school's "
           "computers to), close Parvisto and start it again, then run " +
           command + " again.";
  // A folder that takes no new files (a share whose rights were changed, say) refuses
  // the file a change writes beside the database: that is a database that can only be
  // read, however the driver put it.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A failed write counts as read-only only if the folder refuses changes; otherwise it reaches
  // the disk message below. A bare file name has no folder to test.
  if (problem == OdbcWriteProblem::kReadOnly ||
      (problem == OdbcWriteProblem::kWriteFailed && !folder.empty() && !FolderTakesChanges(folder)))
    return "Parvisto could not save to its database: on this computer the database can only "
           "be read, not changed." +
           where +
           "\n\nPlease ask whoever looks after the school's computers to let this computer's "
           "users change that file and its folder (the file must not be 'Read-only'), then "
           "run " +
           command + " again.";
  if (problem == OdbcWriteProblem::kFull)
    return "Parvisto could not save to its database: " + DiskProblemText(problem) + where +
           "\n\nPlease ask whoever looks after the school's computers to make room on that "
           "disk, then press " +
           command + " again.";
  if (problem == OdbcWriteProblem::kWriteFailed)
    return "Parvisto could not save to its database: " + DiskProblemText(problem) + where +
           "\n\nPlease check that the disk or share can be reached and has room, then press " +
           command + " again.";
  // Whatever kind is left is worded as a busy database. kNone would end here too, but
  // ReportDatabaseProblem returns before asking for a message.
  return "Parvisto could not save to its database: another workstation (or another copy of "
         "Parvisto) is using it and kept it busy too long." +
         where + "\n\nPlease wait a minute, then run " + command +
         " again. If it keeps happening, close Parvisto on the other workstations first.";
}

bool ReportDatabaseProblem(CParvistoPDoc& doc, const std::string& command) {
  OdbcWriteProblem problem = OdbcWriteProblem::kNone;
  std::string text;
  // The loop goes on after the first problem is found, so that the other session's is cleared too
  // and cannot be blamed on a later command.
  for (OdbcSession* session : Sessions(doc)) {
    std::string found;
    const OdbcWriteProblem p = session->TakeWriteProblem(&found);
    if (problem == OdbcWriteProblem::kNone && p != OdbcWriteProblem::kNone) {
      problem = p;
      text = found;
    }
  }
  if (problem == OdbcWriteProblem::kNone) return false;
  const std::string file =
      OdbcInstaller::ReadDataSourcePath(doc.DSNNAME.empty() ? "PV_DATA_P" : doc.DSNNAME);
  const std::string message = DatabaseProblemMessage(problem, file, command);
  doc.WriteLog(command + ": the database could not be changed: " + text);
  // The log gets the message with its line breaks turned into spaces, so that it stays one entry;
  // the window shows it with them.
  std::string line = message;
  for (char& c : line)
    if (c == '\n') c = ' ';
  doc.WriteLog(line);
  doc.MessageBox(message, "Parvisto database", MB_OK | MB_ICONERROR);
  return true;
}

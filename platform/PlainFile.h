#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a document file is opened. Every mode shares the file with other processes
// for reading and writing; none takes a lock.
enum class FileOpenMode {
  AppendShared,       // write only, created when missing, every write lands at the end
  ExistingReadWrite,  // read and write, the file must exist, never truncated
  CreateReadWrite,    // read and write, created when missing, never truncated
  CreateEmpty,        // read and write, created when missing, truncated when present
};

// Files are created without access for other users (0660 less the umask): they hold
// pupils' and parents' details.
// One open file of the document: an unbuffered file descriptor, so that a write reaches
// the operating system at once and lines of two processes appending to the same file
// never overwrite each other. The only place in core/ that opens or writes files directly.
class CPlainFile {
 public:
  CPlainFile() = default;
  ~CPlainFile();
  CPlainFile(const CPlainFile&) = delete;
  CPlainFile& operator=(const CPlainFile&) = delete;

  // `path` is a path of this platform (already mapped).
  bool Open(const std::string& path, FileOpenMode mode);
  bool IsOpen() const { return m_fd >= 0; }
  // False when closing reported an error; the file counts as closed either way.
  bool Close();

  // Waits for and takes an exclusive lock of the whole file, which other processes taking
  // the same lock respect; it ends when the file is closed.
  bool LockExclusive();
  // Moves to the end and returns the length, or -1.
  std::int64_t SeekToEnd();
  bool SeekToStart();
  // Writes all of `data` in one call (at the end of the file in AppendShared mode).
  bool Write(const std::string& data);
  // Reads from the current position to the end of the file.
  bool ReadToEnd(std::string& out);

  int LastError() const { return m_lastError; }
  std::string LastErrorText() const;
  const std::string& Path() const { return m_path; }

 private:
  int m_fd = -1;
  int m_lastError = 0;
  std::string m_path;
};

struct FolderEntry {
  std::string Name;
  bool IsFolder = false;  // a folder, or a symbolic link to one
  bool IsLink = false;    // a symbolic link, whatever it points at
};

// Creates one folder level; false when it cannot (the parent is missing, no rights).
bool CreateOneFolder(const std::string& path);
// The entries of `path` without "." and "..", false when it cannot be listed.
bool ListFolder(const std::string& path, std::vector<FolderEntry>& entries);
// The creation time of a file in whole seconds; where the file system keeps none, the
// last-write time stands in for it. A symbolic link gives its own times, not those of
// what it points at.
bool GetFileCreationTime(const std::string& path, std::int64_t& seconds);
bool DeleteOneFile(const std::string& path);
// The last-write time of a file in whole seconds, on the clock of the file system that
// holds it (a share's server stamps it, not this machine); false when it is not there.
bool GetFileWriteTime(const std::string& path, std::int64_t& seconds);
// The time now on the clock of the file system that holds `folder`: the write time of a
// file made there for the purpose and removed again. False when none can be made.
bool GetFolderClockNow(const std::string& folder, std::int64_t& seconds);
// Whether this program may make and change files in `folder` now: false for a folder (or
// a share, or a file system) that can only be read, and for one that is not there.
bool FolderTakesChanges(const std::string& folder);
// Forces the file's content, and the folder entry that names it, to the disk.
bool SyncFileToDisk(const std::string& path);
// The file's permission bits, or -1 when it cannot be read; SetFileMode sets them.
int GetFileMode(const std::string& path);
bool SetFileMode(const std::string& path, int mode);
// The shared database and its backup: the owner and the group read and write.
constexpr int kSharedDatabaseMode = 0660;

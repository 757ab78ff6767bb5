#include "platform/PlainFile.h"

#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

CPlainFile::~CPlainFile() { Close(); }

bool CPlainFile::Open(const std::string& path, FileOpenMode mode) {
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case FileOpenMode::AppendShared: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case FileOpenMode::ExistingReadWrite: flags |= O_RDWR; break;
    case FileOpenMode::CreateReadWrite: flags |= O_RDWR | O_CREAT; break;
    case FileOpenMode::CreateEmpty: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0660);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    m_lastError = errno;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    m_lastError = EISDIR;
    return false;
  }
  m_fd = fd;
  m_path = path;
  m_lastError = 0;
  return true;
}

bool CPlainFile::LockExclusive() {
  if (m_fd < 0) return false;
  int rc;
  do {
    rc = ::flock(m_fd, LOCK_EX);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) m_lastError = errno;
  return rc == 0;
}

bool CPlainFile::Close() {
  if (m_fd < 0) return true;
  const int rc = ::close(m_fd);
  m_fd = -1;
  m_path.clear();
  if (rc != 0) {
    m_lastError = errno;
    return false;
  }
  return true;
}

std::int64_t CPlainFile::SeekToEnd() {
  if (m_fd < 0) return -1;
  const off_t pos = ::lseek(m_fd, 0, SEEK_END);
  if (pos < 0) {
    m_lastError = errno;
    return -1;
  }
  return static_cast<std::int64_t>(pos);
}

bool CPlainFile::SeekToStart() {
  if (m_fd < 0) return false;
  if (::lseek(m_fd, 0, SEEK_SET) < 0) {
    m_lastError = errno;
    return false;
  }
  return true;
}

bool CPlainFile::Write(const std::string& data) {
  if (m_fd < 0) return false;
  if (data.empty()) return true;
  // One write() of the whole text: with O_APPEND the kernel places it at the end as
  // one piece, which is what keeps two writers' lines apart. A short write is a failure.
  ssize_t n;
  do {
    n = ::write(m_fd, data.data(), data.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    m_lastError = errno;
    return false;
  }
  if (static_cast<size_t>(n) != data.size()) {
    m_lastError = EIO;
    return false;
  }
  return true;
}

bool CPlainFile::ReadToEnd(std::string& out) {
  out.clear();
  if (m_fd < 0) return false;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      m_lastError = errno;
      return false;
    }
    if (n == 0) return true;
    out.append(buffer, static_cast<size_t>(n));
  }
}

std::string CPlainFile::LastErrorText() const { return std::strerror(m_lastError); }

bool CreateOneFolder(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return ::mkdir(p.c_str(), 0777) == 0;
}

bool ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
  entries.clear();
  std::error_code ec;
  std::filesystem::directory_iterator it(path, ec);
  if (ec) return false;
  for (const auto& entry : it) {
    FolderEntry e;
    e.Name = entry.path().filename().string();
    std::error_code typeEc;
    e.IsFolder = entry.is_directory(typeEc);
    e.IsLink = entry.is_symlink(typeEc);
    entries.push_back(std::move(e));
  }
  return true;
}

bool GetFileCreationTime(const std::string& path, std::int64_t& seconds) {
#ifdef STATX_BTIME
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) == 0) {
    if (sx.stx_mask & STATX_BTIME) {
      seconds = sx.stx_btime.tv_sec;
      return true;
    }
    if (sx.stx_mask & STATX_MTIME) {
      seconds = sx.stx_mtime.tv_sec;
      return true;
    }
  }
#endif
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  seconds = st.st_mtime;
  return true;
}

bool DeleteOneFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool GetFileWriteTime(const std::string& path, std::int64_t& seconds) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  seconds = static_cast<std::int64_t>(st.st_mtime);
  return true;
}

bool GetFolderClockNow(const std::string& folder, std::int64_t& seconds) {
  // A name of this process's own, so that two processes never share the probe; written
  // to, so that a share's server stamps the write, not only the creation.
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += ".pv-clock-" + std::to_string(::getpid());
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const bool written = ::write(fd, "t", 1) == 1;
  ::close(fd);
  struct stat st {};
  const bool stamped = written && ::stat(path.c_str(), &st) == 0;
  ::unlink(path.c_str());
  if (!stamped) return false;
  seconds = static_cast<std::int64_t>(st.st_mtime);
  return true;
}

bool FolderTakesChanges(const std::string& folder) {
  // The rights of the user the program runs as; a read-only file system refuses even
  // a user that any rights would let write.
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

bool SyncFileToDisk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);  // not every file system syncs folders; the file itself is what counts
    ::close(dir);
  }
  return ok;
}

int GetFileMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

bool SetFileMode(const std::string& path, int mode) {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

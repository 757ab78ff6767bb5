#include "server/UpdateFileOps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace updatefiles {

namespace {

bool Fail(const std::error_code& ec) {
  errno = ec.value() ? ec.value() : EIO;
  return false;
}

bool TargetExists(const std::string& target) {
  std::error_code ec;
  if (!fs::exists(target, ec)) return false;
  errno = EEXIST;
  return true;
}

}  // namespace

bool ReplaceWithCopy(const std::string& source, const std::string& target) {
  const std::string temporary = target + ".new";
  std::error_code ec;
  fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec);
  // A download carries no execute bits: the new file takes those of the file it replaces.
  std::error_code noTarget;
  const fs::file_status old = fs::status(target, noTarget);
  if (!ec && !noTarget && fs::exists(old)) fs::permissions(temporary, old.permissions(), ec);
  // On the disk before it takes the program's name: a crash leaves the old file or the
  // whole new one, never a cut program.
  if (!ec) {
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
      ec = std::error_code(errno ? errno : EIO, std::generic_category());
    if (fd >= 0) ::close(fd);
  }
  if (!ec) fs::rename(temporary, target, ec);
  if (!ec) return true;
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return Fail(ec);
}

bool MoveReplacing(const std::string& source, const std::string& target) {
  std::error_code ec;
  fs::rename(source, target, ec);
  if (!ec) return true;
  // Another file system: copy into place, then drop the source.
  if (ec != std::errc::cross_device_link) return Fail(ec);
  if (!ReplaceWithCopy(source, target)) return false;
  fs::remove(source, ec);
  return true;
}

bool CopyNoOverwrite(const std::string& source, const std::string& target) {
  if (TargetExists(target)) return false;
  std::error_code ec;
  fs::copy_file(source, target, fs::copy_options::none, ec);
  return ec ? Fail(ec) : true;
}

bool MoveNoOverwrite(const std::string& source, const std::string& target) {
  if (TargetExists(target)) return false;
  std::error_code ec;
  fs::rename(source, target, ec);
  return ec ? Fail(ec) : true;
}

void CreateFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace updatefiles

/*
 * Opens four side files and gives their length, or -1 on failure. Each opener builds its path and
 * passes it with an open mode to OpenInto, which hands the open file to the caller's pointer.
 */
#include "core/SideFiles.h"

#include "platform/FileLookup.h"
#include "platform/PathMap.h"

namespace {

// A result of 0 is an empty file, not a failure. The caller's pointer is replaced only after both
// the open and the seek succeed; on -1 it keeps what it held.
std::int64_t OpenInto(const std::string& path, FileOpenMode mode,
                      std::unique_ptr<CPlainFile>& file) {
  auto opened = std::make_unique<CPlainFile>();
  if (!opened->Open(path, mode)) return -1;
  // Measuring leaves the position at the end, so a reader has to seek back first.
  const std::int64_t length = opened->SeekToEnd();
  if (length < 0) return -1;
  file = std::move(opened);
  return length;
}

// Windows found these names without regard to case; so does this.
std::string SharedDataFile(const std::string& dataFilePath, const std::string& name) {
  return pv::ResolvePathNoCase(
      pv::JoinPath(pv::JoinPath(pv::MapPath(dataFilePath), "Parvisto"), name));
}

}  // namespace

std::int64_t OpenDetailRewriteFile(const std::string& dataFilePath,
                                   std::unique_ptr<CPlainFile>& file) {
  return OpenInto(SharedDataFile(dataFilePath, "DetailRewrite.INI"),
                  FileOpenMode::ExistingReadWrite, file);
}

std::int64_t OpenLessonMappingFile(const std::string& dataFilePath,
                                   std::unique_ptr<CPlainFile>& file) {
  return OpenInto(SharedDataFile(dataFilePath, "LessonMapping.INI"),
                  FileOpenMode::ExistingReadWrite, file);
}

std::int64_t OpenAttCodesFile(const std::string& folder, std::unique_ptr<CPlainFile>& file) {
  const std::string path = pv::ResolvePathNoCase(pv::JoinPath(pv::MapPath(folder), "Attcodes.ini"));
  return OpenInto(path, FileOpenMode::CreateReadWrite, file);
}

std::int64_t CreateNoParentsFile(const std::string& folder, std::unique_ptr<CPlainFile>& file) {
  const std::string path =
      pv::ResolvePathNoCase(pv::JoinPath(pv::MapPath(folder), "NoParents.txt"));
  return OpenInto(path, FileOpenMode::CreateEmpty, file);
}

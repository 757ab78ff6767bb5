// Sends one day-log file to the service in pieces.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/PathMap.h"
#include "server/RequestSteps.h"

namespace {

constexpr std::streamsize kPieceBytes = 4000;

// Only a file of the log folder itself may be sent.
bool IsBareFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

}  // namespace

bool CParvistoPDoc::UploadLogFile(const std::string& fileName) {
  WriteLog("Log upload function: " + fileName);
  UpdateWait("Uploading log file: " + fileName, true, false, "");
  // The connection check that precedes the upload cannot fail on this platform; the
  // requests themselves report a connection that does not work.
  std::ifstream file;
  const std::string fullPath = pv::JoinPath(pv::MapPath(LogFilePath), fileName);
  std::error_code error;
  if (IsBareFileName(fileName) && std::filesystem::is_regular_file(fullPath, error))
    file.open(fullPath, std::ios::binary);
  if (!file.is_open()) {
    WriteLog("CFileException in Log upload: ");
    return false;
  }
  file.seekg(0, std::ios::end);
  const std::streamoff length = file.tellg();
  file.seekg(0, std::ios::beg);
  if (length < 0 || !file) {
    WriteLog("CFileException in Log upload: ");
    return false;
  }
  if (IsWaitOpen()) SetWaitRange(static_cast<int>(std::min<std::streamoff>(length, INT32_MAX)), 0);
  const std::string path = GetServerURL(24);
  const std::string tail =
      "&SchoolID=" + CleanString(SchoolIdValue(*this), 1) + "&FileName=" + CleanString(fileName, 1);
  std::string piece(static_cast<size_t>(kPieceBytes), '\0');
  long long sent = 0;
  for (;;) {
    file.read(&piece[0], kPieceBytes);
    const std::streamsize read = file.gcount();
    if (file.bad()) {
      WriteLog("CFileException in Log upload: ");
      return false;
    }
    if (read <= 0) break;
    // The bytes go as the file holds them, so a piece that ends inside a character, or
    // holds a zero byte, still joins up with the next into the file itself.
    const std::string body =
        "Log=" + PercentEncodeBytes(piece.substr(0, static_cast<size_t>(read))) + tail;
    const std::string reply = PostXMLData(path, body, "POST", 0);
    sent += read;
    if (IsWaitOpen()) SetWaitPos(static_cast<int>(std::min<long long>(sent, INT32_MAX)));
    if (reply.empty()) return false;
  }
  UpdateWait("Complete", false, false, "");
  return true;
}

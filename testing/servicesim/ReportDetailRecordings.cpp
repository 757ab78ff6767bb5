// The voice messages of scripted report-detail records: the program fetches them from
// the audio host as "<call_ID>.wav".
#include <cctype>

#include "testing/servicesim/AutoResults.h"
#include "testing/servicesim/RowsetReader.h"
#include "testing/servicesim/SimState.h"

namespace pv::sim {

// Builds a complete WAV file of eight samples, one millisecond at 8000 Hz. WAV numbers are
// little-endian, hence the two helpers: le32(8000) gives 40 1F 00 00.
std::string SilentWav() {
  auto le32 = [](unsigned v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  };
  auto le16 = [](unsigned v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
  };
  // 0x80 is the midpoint of unsigned 8-bit samples, so it is silence; zero would be full negative
  // swing.
  const std::string samples(8, static_cast<char>(0x80));
  // In order: PCM, one channel, sample rate, bytes per second, bytes per frame, bits per sample.
  // These are the 16 bytes announced in the chunk header.
  std::string fmt = le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8);
  std::string body = "WAVE" + std::string("fmt ") + le32(16) + fmt + "data" +
                     le32(static_cast<unsigned>(samples.size())) + samples;
  return "RIFF" + le32(static_cast<unsigned>(body.size())) + body;
}

// Takes the call's number out of the path and looks for a scripted record that has a message.
// "/123.wav" gives "123"; the length test ensures at least one character, and anything but digits
// is refused. data is written only when the result is true.
bool SimState::ReportDetailRecording(const std::string& path, std::string* data) const {
  const std::string suffix = ".wav";
  if (path.size() <= 1 + suffix.size() || path[0] != '/' ||
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string id = path.substr(1, path.size() - 1 - suffix.size());
  for (char c : id)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& r : results_) {
    // MethodTable gives 13 and 14 to GetReportDetail and GetReportDetail_cp.
    if (r.first != 13 && r.first != 14) continue;
    if (RowsetReader::Value(r.second, "call_ID") != id) continue;
    if (RowsetReader::Value(r.second, "msgpath").empty()) continue;
    *data = SilentWav();
    return true;
  }
  return false;
}

}  // namespace pv::sim

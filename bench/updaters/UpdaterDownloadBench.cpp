// Downloads a 20 MB file from the service simulator's web host through PVUpdate4's
// download (progress window served after every piece, the file put in place only when
// whole), then the same file with a bare libcurl loop writing to a file, and prints both
// times and their ratio. The best of nine interleaved runs of each counts, as the machine may be busy.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "testing/servicesim/SimProcess.h"
#include "updaters/shared/UpdaterNet.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr size_t kSize = size_t(20) << 20;
constexpr int kRuns = 9;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

size_t ToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

// The floor: one easy handle, straight into a file.
bool BareDownload(const std::string& url, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &ToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  long status = 0;
  const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                  status == 200;
  curl_easy_cleanup(curl);
  std::fclose(out);
  return ok;
}

}  // namespace

int main() {
  const fs::path root =
      fs::temp_directory_path() / ("pv_bench_updater_" + std::to_string(getpid()));
  fs::create_directories(root / "www");
  fs::create_directories(root / "Update");
  {
    std::ofstream out(root / "www" / "Big.exe", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
    for (size_t i = 0; i < kSize / block.size(); ++i) out << block;
  }
  pv::testing::SimProcess::Options options;
  options.alsoPlainPort = true;
  options.rootDir = (root / "www").string();
  pv::testing::SimProcess sim(options);
  if (!sim.Start()) {
    std::fprintf(stderr, "the simulator did not start\n");
    return 1;
  }

  UpdaterSettings settings;
  settings.WebHost = sim.PlainHostPort();
  settings.ProxyType = 0;
  CRecordingProgress progress;
  pv::CScriptedPrompter prompter;
  CUpdaterNet net(settings, progress, prompter, "PVUpdate4", nullptr);

  double updater = 1e9, bare = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    auto start = Clock::now();
    const int result = net.DownloadFile("Big.exe", true, (root / "Update").string());
    const double took = Seconds(start);
    if (result != 200 || fs::file_size(root / "Update" / "Big.exe") != kSize) {
      std::fprintf(stderr, "the updater's download failed: %d\n", result);
      return 1;
    }
    updater = std::min(updater, took);
    fs::remove(root / "Update" / "Big.exe");

    start = Clock::now();
    if (!BareDownload("http://" + sim.PlainHostPort() + "/Big.exe", (root / "bare.bin").string()) ||
        fs::file_size(root / "bare.bin") != kSize) {
      std::fprintf(stderr, "the bare download failed\n");
      return 1;
    }
    bare = std::min(bare, Seconds(start));
    fs::remove(root / "bare.bin");
  }
  sim.Stop();
  fs::remove_all(root);
  std::printf("20 MB download, best of %d\n", kRuns);
  std::printf("bare libcurl (anchor): %.3f s\n", bare);
  std::printf("PVUpdate4 download with progress: %.3f s (%d progress repaints asked)\n", updater,
              progress.shows / kRuns);
  std::printf("ratio updater/bare: %.2f\n", updater / bare);
  return 0;
}

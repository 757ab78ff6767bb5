/*
 * Finds the web and media module on disk, loads it and hands out its table of calls. Load tries
 * the candidate paths in order inside a call_once and keeps the table, or the reason for failing,
 * in statics, so a failed search is not repeated and later callers get the same answer.
 */
#include "controls/ui/WebMediaModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

namespace webmedia {

const char kDefaultBackend[] = "";

namespace {

// Beside the program first, as it is installed; then where the build made it.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  const std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/'));
}

}  // namespace

const Api* Load(std::string* error) {
  static std::once_flag once;
  static const Api* api = nullptr;
  static std::string reason;
  std::call_once(once, [] {
    std::string candidates[] = {ProgramFolder() + "/libpv_webmedia.so",
#ifdef PV_WEBMEDIA_MODULE
                                PV_WEBMEDIA_MODULE
#endif
    };
    for (const std::string& file : candidates) {
      if (file.empty() || access(file.c_str(), R_OK) != 0) continue;
      // RTLD_NOW makes an unresolved symbol fail here, where the next candidate can still be
      // tried, instead of at some later call.
      void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (module == nullptr) {
        reason = dlerror();
        continue;
      }
      using Entry = const Api* (*)();
      auto entry = reinterpret_cast<Entry>(dlsym(module, "pv_webmedia_api"));
      if (entry != nullptr && (api = entry()) != nullptr) return;
      reason = file + " is not the web and media module";
    }
    // A candidate that was there but failed has already left its own, more exact reason.
    if (reason.empty()) reason = "libpv_webmedia.so was not found beside the program";
  });
  if (api == nullptr && error != nullptr) *error = reason;
  return api;
}

}  // namespace webmedia

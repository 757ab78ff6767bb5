// The network work that PVUpdate4 and PVUpdate3 share: the connection probe of the web
// host and the download of one file into the Update folder with progress and cancel.
// PVUpdate3 keeps no log; its logger is empty.
#pragma once

#include <functional>
#include <string>

#include "platform/HttpConnection.h"
#include "platform/Prompter.h"
#include "updaters/shared/UpdaterProgress.h"
#include "updaters/shared/UpdaterSettings.h"

class CUpdaterNet {
 public:
  using Logger = std::function<void(const std::string&)>;

  CUpdaterNet(const UpdaterSettings& settings, IUpdaterProgress& progress, pv::IPrompter& prompter,
              std::string programName, Logger log);

  // 0 when the web host's root answered 200, else 1.
  int TestInternet();
  // Fetches `fileName` from the web host's root into `updateFolder`: 200 when the whole
  // file now lies there, else another number (see DownloadResult).
  int DownloadFile(const std::string& fileName, bool progress, const std::string& updateFolder);
  // The largest download taken for a file of that name, by its kind.
  static uint64_t MaxDownloadBytes(const std::string& fileName);
  // Decimal text of the last HTTP status received by a download.
  const std::string& HttpStatusText() const { return m_httpStatus; }

  // How many sends one download makes at most.
  static constexpr int kSends = 3;

 private:
  void Log(const std::string& text) const {
    if (m_log) m_log(text);
  }
  void Message(const std::string& text) const;
  bool OnPiece(bool progress, uint64_t received, uint64_t expected);

  const UpdaterSettings& m_settings;
  IUpdaterProgress& m_progress;
  pv::IPrompter& m_prompter;
  std::string m_programName;
  Logger m_log;
  std::string m_httpStatus;
  uint64_t m_range = 0;
  uint64_t m_received = 0;
};

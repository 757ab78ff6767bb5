// One fetch of a program or library from the web host through the Update folder: the
// texts it shows and logs and how long it waits.
#pragma once

#include <string>
#include <vector>

#include "platform/ProgramFiles.h"

struct ComponentFetch {
  std::string hostName;                     // "/" + hostName + extension is requested
  std::vector<std::string> hostExtensions;  // tried in order, e.g. ".dll" then ".doc"
  std::string localName;                    // saved as localName "." localExtension
  std::string localExtension;
  // The program folder's file it replaces; empty: localName "." localExtension.
  std::string installedName;
  // Libraries open the please-wait window when none is open, log their fetch text with
  // the extension of each attempt and log the worker's state.
  bool isLibrary = false;
  int polls = 601;
  int range = 120;
  std::string fetchText;  // libraries: the attempt's extension is appended
  std::string successLine;
  std::string updateOkLine;
};

// Outcomes of CParvistoPDoc::FetchComponent.
enum FetchOutcome {
  kFetchFailed = 0,             // not downloaded, or it failed verification (deleted)
  kFetchInstalled = 1,          // copied over the program folder's file
  kFetchNotInUpdateFolder = 2,  // downloaded and verified, but not found afterwards
  kFetchCopyFailed = 3,         // the copy into the program folder failed; the file waits
};

// A bridge library: ".dll" first, then ".doc"; 31 polls an attempt.
inline ComponentFetch MakeLibraryFetch(const std::string& name) {
  ComponentFetch fetch;
  fetch.hostName = name;
  fetch.hostExtensions = {".dll", ".doc"};
  fetch.localName = name;
  fetch.localExtension = "dll";
  fetch.isLibrary = true;
  fetch.polls = 31;
  fetch.range = 30;
  fetch.fetchText = "Downloading " + name;
  fetch.successLine = name + ".dll downloaded successfully";
  fetch.updateOkLine = "Update ok - DLL";
  return fetch;
}

// A program lying on the host as ".doc": 601 polls.
inline ComponentFetch MakeProgramFetch(const std::string& name, const std::string& updateOkLine) {
  ComponentFetch fetch;
  fetch.hostName = name;
  fetch.hostExtensions = {".doc"};
  fetch.localName = name;
  fetch.localExtension = "exe";
  fetch.polls = 601;
  fetch.range = 120;
  fetch.fetchText = "Downloading " + name + ".exe";
  fetch.successLine = name + ".doc downloaded successfully";
  fetch.updateOkLine = updateOkLine;
  return fetch;
}

// One of the system's own update programs: installed under this platform's program file
// name, which is what the hand-off starts.
inline ComponentFetch MakeUpdaterFetch(const std::string& name, const std::string& updateOkLine) {
  ComponentFetch fetch = MakeProgramFetch(name, updateOkLine);
  fetch.installedName = pv::ProgramFileName(name + ".exe");
  return fetch;
}

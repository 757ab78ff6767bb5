// The web pages the program opens in a browser (help, the news page, reports, support,
// log-in and password pages), as this simulator stands in for the hosts that serve them:
// a help page of content for help addresses, a short page naming itself for the others.
#pragma once

#include <string>

namespace pv::sim {

// The page for a GET of `path`, or false when `path` is not a page address (a download,
// a recording or an unknown file, which keep their own answers).
bool WebPage(const std::string& path, std::string* html);

// The remote-assistance program the Help menu offers to download, as this simulator
// stands in for its host: a small text file of our own in its place, never a program.
bool RemoteSupportDownload(const std::string& path, std::string* body);

}  // namespace pv::sim

#include <gtest/gtest.h>

#include <string>

#include "platform/ShownText.h"

namespace {

const std::string J = "\xE2\x81\xA0";  // word joiner

// A message box breaks no path across its lines: the slashes and hyphens inside a word
// that holds a "/" are joined to what follows; other words, and the text's own line
// ends and blanks, are as they were.
TEST(ShownText, KeepsPathsWhole) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {"a path in a sentence", "the log in /tmp/parvisto-demo/Logs: the disk",
       "the log in /" + J + "tmp/" + J + "parvisto-" + J + "demo/" + J + "Logs: the disk"},
      {"a path ending in a slash", "in /tmp/ now", "in /" + J + "tmp/ now"},
      {"words without a slash keep their hyphens", "Read-only Force-New-Day",
       "Read-only Force-New-Day"},
      {"line ends and blanks stay", "Database:\n/a/b\n\n  Please", "Database:\n/" + J + "a/" + J +
                                                                       "b\n\n  Please"},
      {"a status with a slash", "UNABLE to call/txt ", "UNABLE to call/" + J + "txt "},
      {"nothing", "", ""},
      {"a lone slash", "/", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, pv::KeepPathsWhole(c.in)) << c.name;
}

}  // namespace

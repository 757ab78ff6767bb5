#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/ConfigDialogs.h"
#include "platform/AppPaths.h"
#include "tests/platform/TempFolder.h"

namespace {

void Put(const TempFolder& root, const std::string& rel) {
  std::filesystem::create_directories(std::filesystem::path(root.File(rel)).parent_path());
  root.Write(rel, "x");
}

TEST(SetupFiles, SearchFileLooksInTheOneFolderOnly) {
  TempFolder root;
  Put(root, "here/Report.CSV");
  Put(root, "here/notes.txt");
  Put(root, "elsewhere/other.csv");
  const std::string here = root.File("here");
  struct Case {
    const char* name;
    const char* extension;
    std::string expected;
  } cases[] = {
      {"Report", ".csv", root.File("here/Report.CSV")},      // extension added, case-blind
      {"report.csv", ".xls", root.File("here/Report.CSV")},  // a name's own extension wins
      {"notes", ".csv", ""},                                 // only the given extension
      {"other", ".csv", ""},                                 // another folder is not searched
      {"missing", ".csv", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, CNewInstall::SearchFile(here, c.name, c.extension)) << c.name;
  EXPECT_EQ("", CNewInstall::SearchFile(root.File("nowhere"), "Report", ".csv"));
}

TEST(SetupFiles, SearchFileReturnsLongPathsWhole) {
  TempFolder root;
  const std::string deep =
      "a-folder-name-that-is-rather-long/and-another-level-below-it/and-one-more-for-length";
  Put(root, deep + "/export.csv");
  const std::string found = CNewInstall::SearchFile(root.File(deep), "export", ".csv");
  EXPECT_GT(found.size(), 50u);
  EXPECT_EQ(root.File(deep + "/export.csv"), found);
}

TEST(SetupFiles, ProgramFolderHasNoTrailingSeparator) {
  TempFolder root;
  pv::SetProgramFolder(root.Path() + "/");
  EXPECT_EQ(root.Path(), CNewInstall::GetProgramFolder());
  pv::SetProgramFolder("");
  const std::string running = CNewInstall::GetProgramFolder();
  ASSERT_FALSE(running.empty());
  EXPECT_NE('/', running.back());
}

}  // namespace

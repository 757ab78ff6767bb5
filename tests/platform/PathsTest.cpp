#include "platform/AppPaths.h"
#include "platform/FileLookup.h"
#include "platform/PathMap.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pv;

namespace {

TEST(PathMap, MapsWindowsPathsOnceToTheDriveRoot) {
  setenv("PV_DRIVE_ROOT", "/drives", 1);
  struct Case {
    const char* windows;
    const char* posix;
  };
  const Case cases[] = {
      {"C:\\Parvisto\\Logs\\", "/drives/c/Parvisto/Logs/"},
      {"c:\\Parvisto\\PVCentralSettings3.INI", "/drives/c/Parvisto/PVCentralSettings3.INI"},
      {"Q:/Data/x.mdb", "/drives/q/Data/x.mdb"},
      {"D:\\", "/drives/d/"},
      {"D:", "/drives/d"},
      {"E:folder\\f.txt", "/drives/e/folder/f.txt"},
      {"\\\\server\\share\\Parvisto\\WSID.INI", "/drives/unc/server/share/Parvisto/WSID.INI"},
      {"\\Parvisto\\PVCentralSettings0.INI", "/drives/c/Parvisto/PVCentralSettings0.INI"},
      {"C:\\\\double\\\\sep", "/drives/c/double/sep"},
      {"Audio\\Msgs\\a.wav", "Audio/Msgs/a.wav"},
      {"plain.ini", "plain.ini"},
      {"/already/posix\\name", "/already/posix\\name"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.posix, MapPath(c.windows)) << c.windows;

  unsetenv("PV_DRIVE_ROOT");
  const char* home = std::getenv("HOME");
  if (home) {
    EXPECT_EQ(std::string(home) + "/.parvisto/drives/c/x", MapPath("C:\\x"));
  }
}

TEST(PathMap, JoinsWithOneSeparator) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  const Case cases[] = {
      {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a", "/b", "/a/b"}, {"/", "b", "/b"},
      {"", "b", "b"},      {"/a", "", "/a"},     {"a\\", "b", "a/b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.joined, JoinPath(c.folder, c.name)) << c.folder << " + " << c.name;
}

TEST(AppPaths, FoldersComeFromTheEnvironmentOrTheirWindowsDefaults) {
  setenv("PV_DRIVE_ROOT", "/drives", 1);
  unsetenv("PV_COMMON_APPDATA");
  unsetenv("PV_WINDOWS_DIR");
  EXPECT_EQ("/drives/c/ProgramData", GetCommonAppDataFolder());
  EXPECT_EQ("/drives/c/Windows", GetWindowsFolder());
  setenv("PV_COMMON_APPDATA", "/srv/appdata/", 1);
  setenv("PV_WINDOWS_DIR", "D:\\WINNT", 1);
  EXPECT_EQ("/srv/appdata", GetCommonAppDataFolder());
  EXPECT_EQ("/drives/d/WINNT", GetWindowsFolder());
  unsetenv("PV_COMMON_APPDATA");
  unsetenv("PV_WINDOWS_DIR");

  unsetenv("PV_PROGRAM_DIR");
  const std::string running = GetProgramFolder();
  EXPECT_TRUE(std::filesystem::exists(running + "/test_platform_paths")) << running;
  setenv("PV_PROGRAM_DIR", "/env/pv/", 1);
  EXPECT_EQ("/env/pv", GetProgramFolder());
  SetProgramFolder("/opt/pv/");
  EXPECT_EQ("/opt/pv", GetProgramFolder());
  unsetenv("PV_PROGRAM_DIR");
  SetProgramFolder("");
  EXPECT_EQ(running, GetProgramFolder());
  unsetenv("PV_DRIVE_ROOT");

  const std::string name = GetLocalComputerNameText();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 15u);
  EXPECT_EQ(std::string::npos, name.find_first_of("abcdefghijklmnopqrstuvwxyz."));
}

TEST(FileLookup, FindsFilesWithoutRegardToCase) {
  TempFolder dir;
  dir.Write("Connect.ini", "x");
  dir.Write("exact.XML", "x");
  dir.Write("EXACT.xml", "x");
  std::filesystem::create_directories(dir.File("Folder.INI"));
  struct Case {
    const char* name;
    std::string found;
  };
  const Case cases[] = {
      {"CONNECT.INI", dir.File("Connect.ini")},
      {"connect.ini", dir.File("Connect.ini")},
      {"EXACT.xml", dir.File("EXACT.xml")},
      {"exact.XML", dir.File("exact.XML")},
      {"folder.ini", ""},
      {"missing.ini", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, FindFileNoCase(dir.Path(), c.name)) << c.name;
  EXPECT_EQ("", FindFileNoCase(dir.File("nofolder"), "Connect.ini"));

  std::filesystem::create_directories(dir.File("Share/PARVISTO"));
  dir.Write("Share/PARVISTO/WSID.ini", "x");
  struct PathCase {
    std::string asked;
    std::string resolved;
  };
  const PathCase paths[] = {
      {dir.File("CONNECT.INI"), dir.File("Connect.ini")},
      {dir.File("share/Parvisto/wsid.INI"), dir.File("Share/PARVISTO/WSID.ini")},
      {dir.File("share/Parvisto/PVCentralSettings1.INI"),
       dir.File("Share/PARVISTO/PVCentralSettings1.INI")},
      {dir.File("share/nofolder/x.ini"), dir.File("Share/nofolder/x.ini")},
      {dir.File("new.ini"), dir.File("new.ini")},
      {"", ""},
  };
  for (const PathCase& c : paths) EXPECT_EQ(c.resolved, ResolvePathNoCase(c.asked)) << c.asked;
}

}  // namespace

/*
 * Checks the document's work apart from its menu commands: command line options, codes of the
 * school systems, clearing of records, text streams, refreshing of views, the day log and the
 * reading of settings files. DocFixture supplies a document on temporary folders. Where closing is
 * what matters, a test builds a second document in an inner block, because its destructor does the
 * work, and looks at the log or the process runner afterwards. Two log tests imitate a full disk
 * with a limit on file size, which holds for the whole process and must be lifted again.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>

#include "cmis/CMIS.h"
#include "config/ConfigDialogs.h"
#include "controls/HMXStatic.h"
#include "core/EditStreams.h"
#include "mis/ExportDlg.h"
#include "mis/HelperReaders.h"
#include "mis/SIMS.h"
#include "misimport/AttCodesRules.h"
#include "pupildialogs/PupilDialogs.h"
#include "reports/ReportDialogs.h"
#include "core/MyCommandLineInfo.h"
#include "core/TextHelpers.h"
#include "platform/ProcessRunner.h"
#include "tests/core/DocFixture.h"

namespace {

TEST(CoreDocument, CommandLineOptions) {
  // The options are two lower-case letters after a slash, a dash or nothing, and the one character
  // after them is skipped whatever it is, so "/unjsmith" gives "smith". Only a user name asks for
  // a file to be opened. It also starts the pseudo file name afresh: a password given before it is
  // kept in its own field but is missing from "{later}".
  struct Case {
    std::vector<std::string> args;
    bool open;
    std::string user, password, school, pseudo;
  } cases[] = {
      {{}, false, "", "", "", ""},
      {{"/un:jsmith", "/pw:secret", "/sc:1234"},
       true,
       "jsmith",
       "secret",
       "1234",
       "{jsmith}secret1234]"},
      {{"-un=jsmith", "pw=x"}, true, "jsmith", "x", "", "{jsmith}x"},
      {{"/pw:secret", "/sc:1234"}, false, "", "secret", "1234", "secret1234]"},
      {{"/UN:jsmith"}, false, "", "", "", ""},
      {{"/unjsmith"}, true, "smith", "", "", "{smith}"},
      {{"/pw:first", "/un:later"}, true, "later", "first", "", "{later}"},
      {{"file.txt", "/p"}, false, "", "", "", ""},
  };
  for (const Case& c : cases) {
    CMyCommandLineInfo info;
    info.ParseCommandLine(c.args);
    EXPECT_EQ(info.m_nShellCommand == CMyCommandLineInfo::FileOpen, c.open);
    EXPECT_EQ(info.m_strUserName, c.user);
    EXPECT_EQ(info.m_strPassword, c.password);
    EXPECT_EQ(info.m_strSchoolCode, c.school);
    EXPECT_EQ(info.m_strFileName, c.pseudo);
    if (c.open) {
      // The user name must still be found when a folder stands before the pseudo file name.
      EXPECT_EQ(UserNameFromPseudoFileName("/home/prog/" + info.m_strFileName), c.user);
    }
  }
}

TEST(CoreDocument, SystemCodesAndAboutLines) {
  // The code and the About line are independent: type 10 has only a code, type 12 only a line. An
  // unknown type, zero or a negative one gives empty texts. The number trace address is not built
  // from this code alone, since it carries 15 for type 12, whose code is empty here.
  struct Case {
    int interfaceType;
    const char* code;
    const char* about;
  } cases[] = {
      {1, "6", "Parvisto - Capita SIMS Interface"},
      {2, "2", "Parvisto - Facility CMIS Interface"},
      {5, "", ""},
      {8, "11", "Parvisto - SEEMIS Interface"},
      {10, "13", ""},
      {12, "", "Parvisto - Integris G2 Interface"},
      {18, "", "Parvisto - Progresso REST Interface"},
      {0, "", ""},
      {-1, "", ""},
  };
  DocFixture f;
  for (const Case& c : cases) {
    f.Doc().InterfaceType = c.interfaceType;
    EXPECT_EQ(f.Doc().GetSystemCode(), c.code) << c.interfaceType;
    EXPECT_EQ(AboutInterfaceLine(c.interfaceType), c.about) << c.interfaceType;
  }
}

TEST(CoreDocument, ClearingRecords) {
  DocFixture f;
  CParvistoPDoc& doc = f.Doc();
  doc.m_CallResult.YearID = "Y9";
  doc.m_CallResult.House = "Red";
  doc.m_CallResult.Tries = 3;
  doc.m_CallResult.CallTime = "10:00:00";
  doc.ClearCallResult();
  EXPECT_EQ(doc.m_CallResult.YearID, "");
  EXPECT_EQ(doc.m_CallResult.House, "");
  EXPECT_EQ(doc.m_CallResult.Tries, 0);
  // Cleared does not mean empty for every field: times and dates go back to "-" and the text
  // message flag to "0".
  EXPECT_EQ(doc.m_CallResult.CallTime, "-");
  EXPECT_EQ(doc.m_CallResult.ResponseDate, "-");
  EXPECT_EQ(doc.m_CallResult.TxtSent, "0");

  doc.m_DetailRewriteRules[49].To = "x";
  doc.m_PupilContact.Email = "a@b";
  doc.ClearDetailRewriteRules();
  EXPECT_EQ(doc.m_DetailRewriteRules[49].To, "");
  // Each clearing function keeps to its own record, so the contact survives until
  // ClearPupilContact().
  EXPECT_EQ(doc.m_PupilContact.Email, "a@b");
  doc.ClearPupilContact();
  EXPECT_EQ(doc.m_PupilContact.Email, "");
}

TEST(CoreDocument, EditStreamFromStringHandsOutInPieces) {
  std::string text = "0123456789";
  unsigned char buffer[8];
  std::vector<long> pieces;
  // Ten characters in pieces of four come as 4, 4, 2 and then 0. The call at the end still returns
  // 0 for success; the byte count is what tells the reader to stop.
  for (int i = 0; i < 4; ++i) {
    long done = -1;
    EXPECT_EQ(EditStreamInFromString(reinterpret_cast<EditStreamCookie>(&text), buffer, 4, &done),
              0u);
    pieces.push_back(done);
  }
  EXPECT_EQ(pieces, (std::vector<long>{4, 4, 2, 0}));
  std::string out;
  long done = 0;
  // The third piece overwrote only the first two bytes, and the empty fourth one left them alone,
  // so the buffer still begins with "89".
  EditStreamOutToString(reinterpret_cast<EditStreamCookie>(&out), buffer, 2, &done);
  EXPECT_EQ(out, "89");
}

// Only the second view (the call list) is refilled; the Quick Launch pane and any
// further view are left alone.
TEST(CoreDocument, RefreshViewsRefillsOnlyTheCallList) {
  struct CountingView : IDocView {
    int fills = 0;
    // A value FillList() is not expected to pass, so an empty filter afterwards proves that the
    // call list was refilled with no filter.
    std::string filter = "unset";
    void FillList(const std::string& f) override {
      ++fills;
      filter = f;
    }
  };
  // With no view or only one there is no call list, and refreshing must simply do nothing.
  for (size_t views : {0u, 1u, 2u, 3u}) {
    DocFixture f;
    std::vector<CountingView> list(views);
    for (CountingView& v : list) f.Doc().AddView(&v);
    f.Doc().RefreshViews();
    for (size_t i = 0; i < views; ++i) {
      EXPECT_EQ(list[i].fills, i == 1 ? 1 : 0) << views << " views, view " << i;
    }
    if (views >= 2) {
      EXPECT_EQ(list[1].filter, "");
    }
  }
}

TEST(CoreDocument, EditStreamsThroughFiles) {
  DocFixture f;
  const std::string path = f.Prog("stream.rtf");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  unsigned char text[] = "{\\rtf1 Dear parent}";
  long done = 0;
  // The cookie is the open file here, not a string. The 19 characters are written as 10 and 9,
  // without the terminating zero of the array.
  EditStreamOutToFile(reinterpret_cast<EditStreamCookie>(out), text, 10, &done);
  EditStreamOutToFile(reinterpret_cast<EditStreamCookie>(out), text + 10, 9, &done);
  EXPECT_EQ(done, 9);
  std::fclose(out);

  std::FILE* in = std::fopen(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  unsigned char buffer[8];
  std::string read;
  // Pieces of eight arrive as 8, 8 and 3; only the next call, with a count of 0, ends the loop.
  do {
    EXPECT_EQ(EditStreamInFromFile(reinterpret_cast<EditStreamCookie>(in), buffer, 8, &done), 0u);
    read.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(done));
  } while (done > 0);
  std::fclose(in);
  EXPECT_EQ(read, "{\\rtf1 Dear parent}");
}

// A day log whose disk is full: the office is told once, not at every line, and again
// only when the log, having taken lines once more, is lost to the disk again.
TEST(CoreDocument, ADayLogThatCannotBeWrittenIsToldOnceAnOutage) {
  DocFixture f;
  f.Doc().LogFilePath = f.Prog("Logs");
  f.Doc().OpenLog();
  ASSERT_EQ(1, f.Doc().WriteLog("before"));
  std::string file;
  for (const auto& entry : std::filesystem::directory_iterator(f.Prog("Logs")))
    file = entry.path().string();
  rlimit old{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Once ignored, the
  // write fails with an error instead, as it would on a full disk.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  // The file may grow no further, as on a full disk.
  const auto fill = [&] {
    rlimit full = old;
    // Only the soft limit is lowered, since an ordinary process could not raise the hard one
    // again. The size is measured at each call because the log grows between the two outages.
    full.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(file));
    setrlimit(RLIMIT_FSIZE, &full);
  };
  auto told = [&] {
    // Counts just the message boxes about the log, so other prompts do not disturb the result.
    int count = 0;
    for (const auto& call : f.Prompter().Calls())
      count += call.kind == "MessageBox" &&
               call.text.find("could not write to its day log") != std::string::npos;
    return count;
  };
  fill();
  f.Doc().WriteLog("lost 1");
  f.Doc().WriteLog("lost 2");
  const int firstOutage = told();
  setrlimit(RLIMIT_FSIZE, &old);
  // The first line that fits again ends the outage. It brings the note about the two lost lines
  // into the log but no new message to the user.
  f.Doc().WriteLog("back");
  const int afterRoom = told();
  fill();
  f.Doc().WriteLog("lost 3");
  const int secondOutage = told();
  // The limit and the signal handler are restored before the checks, as the limit would also stop
  // any other file of the test program from growing past that size.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(1, firstOutage);
  EXPECT_EQ(1, afterRoom);
  EXPECT_EQ(2, secondOutage);
  const std::string log = DocFixture::Read(file);
  EXPECT_NE(std::string::npos, log.find("2 line(s) of this log could not be written")) << log;
  // Lost lines are counted, not kept for later: their text must not turn up once there is room.
  EXPECT_EQ(std::string::npos, log.find("lost 1")) << log;
}

// The log's disk is still full when the program closes: the count of the lines it lost
// outlives the program, and the next start's log says it before its own lines, once.
TEST(CoreDocument, LinesLostToAFullLogDiskAreSaidAtTheNextStart) {
  DocFixture f;
  const std::string folder = f.Prog("Logs");
  std::string file;
  rlimit old{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  {
    // A document of its own, so that its destructor runs at the end of the block while the limit
    // still holds.
    CParvistoPDoc doc;
    doc.SetProgramFolder(f.Doc().m_strProgramFolder);
    doc.SetPrompter(&f.Prompter());
    doc.LogFilePath = folder;
    doc.OpenLog();
    ASSERT_EQ(1, doc.WriteLog("before"));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      file = entry.path().string();
    rlimit full = old;
    full.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(file));
    setrlimit(RLIMIT_FSIZE, &full);
    f.Prompter().Push(IDOK);
    doc.WriteLog("lost 1");
    doc.WriteLog("lost 2");
  }  // closes with the disk still full
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  // Two starts are needed: the first must report the lost lines, the second must not repeat them.
  for (const char* start : {"next start", "the start after"}) {
    CParvistoPDoc doc;
    doc.SetProgramFolder(f.Doc().m_strProgramFolder);
    doc.SetPrompter(&f.Prompter());
    doc.LogFilePath = folder;
    doc.OpenLog();
    ASSERT_EQ(1, doc.WriteLog(start));
  }
  const std::string log = DocFixture::Read(file);
  const std::string notice = " line(s) of this log could not be written from ";
  const size_t said = log.find(notice);
  ASSERT_NE(std::string::npos, said) << log;
  EXPECT_LT(said, log.find("next start")) << log;
  // Searching from just after the first notice finds a second one if the count was not cleared
  // once reported.
  EXPECT_EQ(std::string::npos, log.find(notice, said + 1)) << log;
  EXPECT_EQ(std::string::npos, log.find("lost 1")) << log;
}

TEST(CoreDocument, ClosingAfterAProgramDownloadStartsPVUpdate5) {
  // Download state 3 alone is not enough: the updater starts with AutoUpdate 2, or with AutoUpdate
  // 1 when Country is 3, but not with AutoUpdate 1 and Country 1. With state 2 it does not start
  // even though AutoUpdate is 2.
  struct Case {
    int downloadState, autoUpdate, country;
    bool starts;
  } cases[] = {{3, 2, 1, true}, {3, 1, 3, true}, {3, 1, 1, false}, {2, 2, 1, false}};
  for (const Case& c : cases) {
    DocFixture f;
    // Declared outside the inner block because the document uses it while closing, and its calls
    // are read after that.
    pv::CRecordingProcessRunner runner;
    std::string logFile;
    {
      CParvistoPDoc doc;
      doc.SetProgramFolder(f.Doc().m_strProgramFolder);
      doc.SetProcessRunner(&runner);
      doc.LogFilePath = f.Prog("Logs");
      doc.OpenLog();
      doc.m_nDownloadState = c.downloadState;
      doc.AutoUpdate = c.autoUpdate;
      doc.Country = c.country;
    }
    ASSERT_EQ(runner.Calls().size(), c.starts ? 1u : 0u);
    if (c.starts) {
      EXPECT_EQ(runner.Calls()[0].exe, f.Doc().m_strProgramFolder + "/PVUpdate5");
      EXPECT_TRUE(runner.Calls()[0].args.empty());
    }
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(f.Prog("Logs")))
      log += DocFixture::Read(entry.path());
    const auto closing = log.find("\tProgram closing down\r\n");
    ASSERT_NE(closing, std::string::npos);
    const auto updating = log.find("\tProgram updating using PVUpdate5\r\n");
    EXPECT_EQ(updating != std::string::npos, c.starts);
    if (c.starts) {
      // The updating line must come before the closing line, so the start of the updater is logged
      // while the document is still shutting down.
      EXPECT_LT(updating, closing);
    }
  }
}

}  // namespace

namespace {

// Joins the files in whatever order the folder lists them, so positions in the result can be
// compared only within one file.
std::string ReadLogs(const std::string& folder) {
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    log += DocFixture::Read(entry.path());
  return log;
}

TEST(CoreDocument, SettingsDumpNeverHoldsAPassword) {
  DocFixture f;
  CParvistoPDoc& doc = f.Doc();
  doc.LogFilePath = f.Prog("Logs");
  doc.OpenLog();
  doc.ProxyPW = "proxy-secret";
  doc.ServicePW = "service-secret";
  doc.SQLPwd = "sql-secret";
  doc.e1PW = "e1-secret";
  doc.G2Pw = "g2-secret";
  doc.SIMSQLPassword = "sims-secret";
  doc.SchName = "Hill School";
  doc.LogSettings();
  const std::string log = ReadLogs(f.Prog("Logs"));
  // Shows that the settings were really written; without it, an empty log would pass the password
  // checks below.
  EXPECT_NE(log.find("Hill School"), std::string::npos);
  for (const char* secret :
       {"proxy-secret", "service-secret", "sql-secret", "e1-secret", "g2-secret", "sims-secret"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(CoreDocument, AttendanceCodesAndLessonMappingsThroughTheDocument) {
  DocFixture f;
  CParvistoPDoc& doc = f.Doc();
  doc.LogFilePath = f.Prog("Logs");
  doc.OpenLog();
  doc.DataFilePath = "S:\\Data";
  // The name of code G itself contains " - ", so only the first separator may split the line.
  f.WriteProg("Attcodes.ini", "B - Educated off site\r\nG - Family holiday - not agreed\r\n");
  // The data folder is S:\Data, and the file is looked for in Parvisto beneath it on the mapped
  // drive.
  f.WriteDriveS("Data/Parvisto/LessonMapping.INI", "P1 : LESSON 1\r\nP2:\r\nP3:LESSON 3\r\n");
  // Opening comes first: the read that follows takes no path and works on the file opened here.
  ASSERT_GT(doc.OpenAttCodesFile(doc.m_strProgramFolder), 0);
  EXPECT_EQ(doc.ReadINIAttendanceCodes(), 2);
  EXPECT_EQ(doc.m_AttCodes[1].Code, "G");
  EXPECT_EQ(doc.m_AttCodes[1].Name, "Family holiday - not agreed");
  doc.ReadLessonMappingINI();
  EXPECT_EQ(doc.m_nLessonMappingFlag, 1);
  EXPECT_EQ(doc.m_LessonMappings[0].One, "P1");
  // P2 has no name and is rejected without leaving a gap, so P3 lands at index 1. Spaces around
  // the colon are dropped, as "P1 : LESSON 1" shows.
  EXPECT_EQ(doc.m_LessonMappings[1].Two, "LESSON 3");
  const std::string log = ReadLogs(f.Prog("Logs"));
  EXPECT_NE(log.find("Rejected Mapping In: P2 Name: "), std::string::npos);
  EXPECT_NE(log.find("Max Lessons: 0"), std::string::npos);
}

}  // namespace

namespace {

TEST(CoreDocument, StrictIntegersFromTheService) {
  // The whole text must be digits with at most a leading minus: spaces, a plus sign, an exponent
  // or anything trailing refuses it. Twenty nines do not fit 64 bits and are refused rather than
  // cut to the largest value.
  struct Case {
    const char* text;
    bool ok;
    long long value;
  } cases[] = {{"5001", true, 5001},
               {"-7", true, -7},
               {"0", true, 0},
               {"", false, 0},
               {"-", false, 0},
               {" 12", false, 0},
               {"12 ", false, 0},
               {"1e3", false, 0},
               {"+4", false, 0},
               {"5;DROP", false, 0},
               {"99999999999999999999", false, 0}};
  for (const Case& c : cases) {
    long long value = 0;
    EXPECT_EQ(ParseStrictInteger(c.text, &value), c.ok) << c.text;
    // The value is compared only on success, so nothing is promised here about what a refused text
    // leaves in it.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace

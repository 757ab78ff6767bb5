#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "core/SettingsKeys.h"
#include "platform/IniFile.h"
#include "tests/core/DocFixture.h"

namespace {

// A school with its shared folder on S:\Data and the given extra central and local keys.
void WriteSchool(DocFixture& f, const std::string& central, const std::string& local = "") {
  f.WriteProg("PVLocalSettings.INI",
              "[SETTINGS]\r\nSchID=42\r\nWSID=3\r\nDataFilePath=S:\\Data\r\n" + local);
  f.WriteDriveS("Data/Parvisto/PVCentralSettings42.INI",
                "[SETTINGS]\r\nSchName=Hill School\r\n" + central);
  f.WriteDriveS("Data/Parvisto/PV_DATA_P.mdb", "db");
}

TEST(CoreSettings, CentralReaderCorrectionsAndDerivedValues) {
  struct Case {
    std::string central;
    int timeout, proxyType, misKind, c8, filtersetup;
  } cases[] = {
      {"Timeout=5\r\n", 10, 1, 10, 0, 2},
      {"Timeout=10\r\nProxyType=0\r\n", 10, 1, 10, 0, 2},
      {"Timeout=30\r\nProxyType=2\r\n", 30, 2, 10, 0, 2},
      {"InterfaceType=12\r\n", 20, 1, 2, 0, 2},
      {"InterfaceType=3\r\n", 20, 1, 10, 0, 2},
      {"InterfaceType=1\r\n", 20, 1, 0, 0, 2},
      {"InterfaceType=20\r\n", 20, 1, 9, 0, 2},
      {"InterfaceType=6\r\n", 20, 1, 10, 0, 0},
      {"InterfaceType=-4\r\nTimeout=abc\r\n", 10, 1, 10, 0, 2},
      {"Language=2\r\n", 20, 1, 10, 70, 2},
  };
  for (const Case& c : cases) {
    DocFixture f;
    WriteSchool(f, c.central);
    CParvistoPDoc& doc = f.Doc();
    doc.ReadLocalSettings();
    EXPECT_EQ(doc.ReadCentralSettings(), 1) << c.central;
    EXPECT_EQ(doc.Timeout, c.timeout) << c.central;
    EXPECT_EQ(doc.ProxyType, c.proxyType) << c.central;
    EXPECT_EQ(doc.m_nMISKind, c.misKind) << c.central;
    EXPECT_EQ(doc.C[8], c.c8) << c.central;
    EXPECT_EQ(doc.Filtersetup, c.filtersetup) << c.central;
    EXPECT_EQ(doc.m_bSecureLink, 1);
  }
}

TEST(CoreSettings, CentralValuesOverrideLocalOnlyWhenGiven) {
  struct Case {
    std::string central, local;
    int am, pm, late, latepm;
    std::string reasons, lates;
  } cases[] = {
      {"", "", 1, 1, 1, 1, "N;", "L;"},
      {"AM=0\r\n", "AM=1\r\n", 0, 1, 1, 1, "N;", "L;"},
      {"ReasonCodes=\r\n", "ReasonCodes=U;N;\r\n", 1, 1, 1, 1, "U;N;", "L;"},
      {"ReasonCodes=O;\r\nLateCodes=U;\r\n", "", 1, 1, 1, 1, "O;", "U;"},
      {"LATEPM=0\r\n", "LATE=0\r\n", 1, 1, 0, 0, "N;", "L;"},
      {"", "LATE=0\r\n", 1, 1, 0, 0, "N;", "L;"},
      {"", "LATE=0\r\nLATEPM=1\r\n", 1, 1, 0, 1, "N;", "L;"},
  };
  for (const Case& c : cases) {
    DocFixture f;
    WriteSchool(f, c.central, c.local);
    CParvistoPDoc& doc = f.Doc();
    doc.ReadLocalSettings();
    doc.ReadCentralSettings();
    EXPECT_EQ(doc.AM, c.am) << c.central << "|" << c.local;
    EXPECT_EQ(doc.PM, c.pm) << c.central << "|" << c.local;
    EXPECT_EQ(doc.LATE, c.late) << c.central << "|" << c.local;
    EXPECT_EQ(doc.LATEPM, c.latepm) << c.central << "|" << c.local;
    EXPECT_EQ(doc.ReasonCodes, c.reasons) << c.central << "|" << c.local;
    EXPECT_EQ(doc.LateCodes, c.lates) << c.central << "|" << c.local;
  }
}

TEST(CoreSettings, MissingSchoolNameMeansUnreadable) {
  DocFixture f;
  f.WriteProg("PVLocalSettings.INI", "[SETTINGS]\r\nSchID=42\r\nDataFilePath=S:\\Data\r\n");
  f.WriteDriveS("Data/Parvisto/PVCentralSettings42.INI",
                "[SETTINGS]\r\nCallMode=2\r\nCountry=0\r\n");
  f.Doc().ReadLocalSettings();
  EXPECT_EQ(f.Doc().ReadCentralSettings(), 0);
  EXPECT_EQ(f.Doc().CallMode, 2);
}

TEST(CoreSettings, LogAndAudioFoldersFollowTheDataFolder) {
  struct Case {
    std::string dataFilePath, logPath, audioPath;
  } cases[] = {
      {"S:\\Data", "S:\\Parvisto\\Logs", "S:\\Parvisto\\Audio"},
      {"S:\\Data\\", "S:\\Data\\Parvisto\\Logs", "S:\\Data\\Parvisto\\Audio"},
      {"", "<prog>/Logs/", "<prog>/Audio/"},
      {"Data", "<prog>/Logs/", "<prog>/Audio/"},
  };
  for (const Case& c : cases) {
    DocFixture f;
    f.WriteProg("PVLocalSettings.INI", "[SETTINGS]\r\nDataFilePath=" + c.dataFilePath + "\r\n");
    f.Doc().ReadLocalSettings();
    const std::string prog = f.Doc().m_strProgramFolder;
    auto expand = [&](std::string s) {
      if (s.rfind("<prog>", 0) == 0) s = prog + s.substr(6);
      return s;
    };
    EXPECT_EQ(f.Doc().LogFilePath, expand(c.logPath)) << c.dataFilePath;
    EXPECT_EQ(f.Doc().AudioPath, expand(c.audioPath)) << c.dataFilePath;
  }
}

TEST(CoreSettings, StoredColumnWidthsGiveWayToTheFixedLayout) {
  DocFixture f;
  f.WriteProg("PVLocalSettings.INI", "[SETTINGS]\r\nC1=300\r\nC8=90\r\n");
  f.Doc().ReadLocalSettings();
  EXPECT_EQ(f.Doc().C[1], 100);
  EXPECT_EQ(f.Doc().C[8], 0);
  EXPECT_EQ(f.Doc().C[9], 120);
}

TEST(CoreSettings, PasswordsAreScrambledInTheFilesAndPlainInTheDocument) {
  DocFixture f;
  WriteSchool(f, "");
  CParvistoPDoc& doc = f.Doc();
  doc.ReadLocalSettings();
  doc.ReadCentralSettings();
  doc.Enc = 1;
  doc.ProxyPW = "s3cr%t pass";
  doc.ServicePW = "svc";
  doc.SIMSQLPassword = "simspw";
  doc.SaveSettings(0);

  const std::string central = DocFixture::Read(f.DriveS("Data/Parvisto/PVCentralSettings42.INI"));
  const std::string local = DocFixture::Read(f.Prog("PVLocalSettings.INI"));
  EXPECT_EQ(central.find("s3cr%t pass"), std::string::npos);
  EXPECT_EQ(local.find("simspw"), std::string::npos);
  EXPECT_NE(central.find("SchPW=**********\r\n"), std::string::npos);
  EXPECT_NE(central.find("HTTPS=1\r\n"), std::string::npos);

  // Files holding passwords are for the group of the school's workstations, never for
  // every user; a save keeps the mode a file has.
  const std::string centralFile = f.DriveS("Data/Parvisto/PVCentralSettings42.INI");
  ASSERT_EQ(unlink(centralFile.c_str()), 0);
  doc.SaveSettings(0);
  struct stat st {};
  ASSERT_EQ(stat(centralFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  ASSERT_EQ(chmod(centralFile.c_str(), 0640), 0);
  doc.SchName = "Renamed School";
  doc.SaveSettings(0);
  ASSERT_EQ(stat(centralFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_NE(DocFixture::Read(centralFile).find("SchName=Renamed School\r\n"), std::string::npos);

  CParvistoPDoc again;
  again.SetProgramFolder(doc.m_strProgramFolder);
  again.SetPrompter(&f.Prompter());
  again.ReadLocalSettings();
  again.ReadCentralSettings();
  EXPECT_EQ(again.ProxyPW, "s3cr%t pass");
  EXPECT_EQ(again.ServicePW, "svc");
  EXPECT_EQ(again.SIMSQLPassword, "simspw");
}

// Texts of the settings files in Windows-1252 (as older programs write them) and in UTF-8,
// side by side in one file, are read whole. A save writes each text back in the form its
// key had, and a new text in the form of the file's other texts (Windows-1252 when they
// are), so that an older program reading the file finds its texts as it wrote them; a
// scrambled password's bytes are no text and go back as they were.
TEST(CoreSettings, TextsInWindows1252OrUtf8ReadWholeAndGoBackInTheirForm) {
  struct Case {
    const char* name;
    std::string central, local;                         // the texts as stored
    std::string schName, tableOwner, simsServer;        // as read
    std::string typedName;                              // typed before the save ("": none)
    std::vector<std::string> centralAfter, localAfter;  // lines after the save
  } cases[] = {
      {"side by side",
       "SchName=St Th\xe9r\xe8se School\r\nTableOwner=Ma\xc3\xaetre\r\n",
       "SIMSServer=B\xfcro-PC\r\n",
       "St Th\xc3\xa9r\xc3\xa8se School",
       "Ma\xc3\xaetre",
       "B\xc3\xbcro-PC",
       "",
       {"SchName=St Th\xe9r\xe8se School\r\n", "TableOwner=Ma\xc3\xaetre\r\n"},
       {"SIMSServer=B\xfcro-PC\r\n"}},
      {"Windows-1252 file, name typed",
       "SchName=St Th\xe9r\xe8se School\r\nTableOwner=dbo\r\n",
       "",
       "St Th\xc3\xa9r\xc3\xa8se School",
       "dbo",
       "",
       "\xc3\x89"
       "cole Zo\xc3\xab",
       {"SchName=\xc9"
        "cole Zo\xeb\r\n"},
       {}},
      {"UTF-8 file, name typed",
       "SchName=Zo\xc3\xab's School\r\nTableOwner=Ma\xc3\xaetre\r\n",
       "SIMSServer=B\xc3\xbcro-PC\r\n",
       "Zo\xc3\xab's School",
       "Ma\xc3\xaetre",
       "B\xc3\xbcro-PC",
       "\xc3\x89"
       "cole Zo\xc3\xab",
       {"SchName=\xc3\x89"
        "cole Zo\xc3\xab\r\n",
        "TableOwner=Ma\xc3\xaetre\r\n"},
       {"SIMSServer=B\xc3\xbcro-PC\r\n"}},
      {"a name Windows-1252 lacks, typed in a Windows-1252 file",
       "SchName=St Th\xe9r\xe8se School\r\n",
       "",
       "St Th\xc3\xa9r\xc3\xa8se School",
       "",
       "",
       "\xc5\x81\xc3\xb3"
       "d\xc5\xba School",
       {"SchName=\xc5\x81\xc3\xb3"
        "d\xc5\xba School\r\n"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    f.WriteProg("PVLocalSettings.INI",
                "[SETTINGS]\r\nSchID=42\r\nWSID=3\r\nDataFilePath=S:\\Data\r\n" + c.local);
    f.WriteDriveS("Data/Parvisto/PVCentralSettings42.INI", "[SETTINGS]\r\n" + c.central);
    f.WriteDriveS("Data/Parvisto/PV_DATA_P.mdb", "db");
    CParvistoPDoc& doc = f.Doc();
    doc.ReadLocalSettings();
    ASSERT_EQ(1, doc.ReadCentralSettings());
    EXPECT_EQ(c.schName, doc.SchName);
    EXPECT_EQ(c.tableOwner, doc.TableOwner);
    EXPECT_EQ(c.simsServer, doc.SIMSServer);
    if (!c.typedName.empty()) doc.SchName = c.typedName;
    doc.Enc = 1;
    doc.ProxyPW = "caf\xc3\xa9 \xe2\x82\xac";
    doc.SaveSettings(0);
    const std::string central = DocFixture::Read(f.DriveS("Data/Parvisto/PVCentralSettings42.INI"));
    const std::string local = DocFixture::Read(f.Prog("PVLocalSettings.INI"));
    for (const std::string& line : c.centralAfter)
      EXPECT_NE(std::string::npos, central.find(line)) << line << "\n" << central;
    for (const std::string& line : c.localAfter)
      EXPECT_NE(std::string::npos, local.find(line)) << line << "\n" << local;

    CParvistoPDoc again;
    again.SetProgramFolder(doc.m_strProgramFolder);
    again.SetPrompter(&f.Prompter());
    again.ReadLocalSettings();
    again.ReadCentralSettings();
    EXPECT_EQ(doc.SchName, again.SchName);
    EXPECT_EQ(c.tableOwner, again.TableOwner);
    EXPECT_EQ(c.simsServer, again.SIMSServer);
    EXPECT_EQ("caf\xc3\xa9 \xe2\x82\xac", again.ProxyPW);
  }
}

TEST(CoreSettings, ScrambleKeepsLengthAndRoundTrips) {
  DocFixture f;
  for (const std::string& text : std::vector<std::string>{"", "a", "password", "\xe9t\xe9 2024!",
                                                          std::string("\x01\xff", 2)}) {
    const std::string scrambled = f.Doc().ScramblePassword(text);
    EXPECT_EQ(scrambled.size(), text.size());
    EXPECT_EQ(f.Doc().UnscramblePassword(scrambled), text);
    if (text.size() > 1) {
      EXPECT_NE(scrambled, text);
    }
  }
  // The offset is a setting: another offset gives another stored form.
  f.Doc().EncOffset = 5;
  EXPECT_EQ(f.Doc().ScramblePassword("ab"), "gf");
}

TEST(CoreSettings, MigrationFromTheLegacyFile) {
  DocFixture f;
  f.WriteProg("PVSettings.INI",
              "[SETTINGS]\r\nSchID=7\r\nWSID=2\r\nDataFilePath=S:\\Shared\r\nSchName=Old School\r\n"
              "CallMode=3\r\nProxyType=0\r\nTimeout=4\r\nInterfaceType=3\r\nAttendType=1\r\n");
  f.WriteDriveS("Shared/Parvisto/PV_DATA_P.mdb", "db");
  CParvistoPDoc& doc = f.Doc();
  EXPECT_EQ(doc.LoadSettings(1), 0);
  EXPECT_FALSE(DocFixture::Exists(f.Prog("PVSettings.INI")));
  EXPECT_TRUE(DocFixture::Exists(f.Prog("PVSettings.OLD")));
  ASSERT_TRUE(DocFixture::Exists(f.Prog("PVLocalSettings.INI")));
  ASSERT_TRUE(DocFixture::Exists(f.DriveS("Shared/Parvisto/PVCentralSettings7.INI")));
  EXPECT_EQ(doc.ProxyType, 0);  // kept as read by the legacy reader
  EXPECT_EQ(doc.AttendType, 0);
  EXPECT_EQ(doc.ReasonCodes, "?;");

  CParvistoPDoc next;
  next.SetProgramFolder(doc.m_strProgramFolder);
  next.SetPrompter(&f.Prompter());
  EXPECT_EQ(next.LoadSettings(1), 0);
  EXPECT_EQ(next.SchID, 7);
  EXPECT_EQ(next.WSID, 2);
  EXPECT_EQ(next.SchName, "Old School");
  EXPECT_EQ(next.CallMode, 3);
  EXPECT_EQ(next.Timeout, 10);
  EXPECT_EQ(next.ProxyType, 1);
  EXPECT_TRUE(f.Prompter().Calls().empty());
}

TEST(CoreSettings, MigrationKeepsAnExistingCentralFileAndOldCopy) {
  DocFixture f;
  f.WriteProg("PVSettings.INI",
              "[SETTINGS]\r\nSchID=7\r\nDataFilePath=S:\\Shared\r\nSchName=Legacy\r\n"
              "AM=0\r\nPM=0\r\nReasonCodes=N;U;\r\nLATE=0\r\nLATEPM=0\r\nLateCodes=L;U;\r\n");
  f.WriteProg("PVSettings.OLD", "older");
  f.WriteDriveS("Shared/Parvisto/PVCentralSettings7.INI", "[SETTINGS]\r\nSchName=Current\r\n");
  EXPECT_EQ(f.Doc().LoadSettings(1), 0);
  EXPECT_EQ(DocFixture::Read(f.DriveS("Shared/Parvisto/PVCentralSettings7.INI")),
            "[SETTINGS]\r\nSchName=Current\r\n");
  EXPECT_EQ(DocFixture::Read(f.Prog("PVSettings.OLD")), "older");
  EXPECT_FALSE(DocFixture::Exists(f.Prog("PVSettings.INI")));
  // The session and code choices went to the local file: the central one has none.
  f.WriteDriveS("Shared/Parvisto/PV_DATA_P.mdb", "db");
  CParvistoPDoc next;
  next.SetProgramFolder(f.Doc().m_strProgramFolder);
  next.SetPrompter(&f.Prompter());
  EXPECT_EQ(next.LoadSettings(1), 0);
  EXPECT_EQ(next.AM + next.PM + next.LATE + next.LATEPM, 0);
  EXPECT_EQ(next.ReasonCodes, "N;U;");
  EXPECT_EQ(next.LateCodes, "L;U;");
}

// The local writer writes every key of its table but the read-only one, and nothing else.
TEST(CoreSettings, LocalWriterWritesTheKeysOfItsTable) {
  DocFixture f;
  WriteSchool(f, "");
  f.Doc().ReadLocalSettings();
  f.Doc().WriteLocalSettings();
  std::set<std::string> written, expected;
  for (const auto& k : pv::ReadProfileSection("SETTINGS", f.Prog("PVLocalSettings.INI")))
    written.insert(k.first);
  for (const SettingKey& k : LocalSettingKeys())
    if (!(k.Flags & kSettingReadOnly)) expected.insert(k.Name);
  EXPECT_EQ(written, expected);
  for (const char* key : {"AM", "PM", "LATE", "LATEPM", "ReasonCodes", "LateCodes"})
    EXPECT_EQ(expected.count(key), 1u) << key;
}

TEST(CoreSettings, NewWorkstationGetsDefaults) {
  DocFixture f;
  EXPECT_EQ(f.Doc().LoadSettings(1), 0);
  EXPECT_EQ(f.Doc().SchID, 0);
  EXPECT_EQ(f.Doc().SchName, "Error");
  EXPECT_EQ(f.Doc().CallMode, 1);
  EXPECT_TRUE(f.Prompter().Calls().empty());
}

TEST(CoreSettings, LoadZeroDoesNothing) {
  DocFixture f;
  WriteSchool(f, "CallMode=3\r\n");
  EXPECT_EQ(f.Doc().LoadSettings(0), 0);
  EXPECT_EQ(f.Doc().CallMode, 1);
  EXPECT_EQ(f.Doc().SchID, 0);
}

TEST(CoreSettings, UnreachableSharedFolderEndsStartUp) {
  DocFixture f;
  f.WriteProg("PVLocalSettings.INI", "[SETTINGS]\r\nSchID=42\r\nDataFilePath=S:\\Gone\r\n");
  f.Prompter().Push(IDOK);
  EXPECT_EQ(f.Doc().LoadSettings(1), 1);
  ASSERT_EQ(f.Prompter().Calls().size(), 1u);
  EXPECT_EQ(
      f.Prompter().Calls()[0].text,
      "Sorry - cannot start Parvisto. Cannot access files on your server\n\nLocated at: S:\\Gone"
      "\n\nPlease check that your Mapped Network Drive to your server is connected, and try again");
}

TEST(CoreSettings, DatabaseRestoredFromBackupAtStartUp) {
  DocFixture f;
  f.WriteProg("PVLocalSettings.INI", "[SETTINGS]\r\nSchID=42\r\nDataFilePath=S:\\Data\r\n");
  f.WriteDriveS("Data/Parvisto/PVCentralSettings42.INI", "[SETTINGS]\r\nSchName=Hill\r\n");
  f.WriteDriveS("Data/Parvisto/PV_DATA_P.bak", "backup");
  EXPECT_EQ(f.Doc().LoadSettings(1), 0);
  EXPECT_EQ(DocFixture::Read(f.DriveS("Data/Parvisto/PV_DATA_P.mdb")), "backup");
}

TEST(CoreSettings, UnreadableCentralFileAsksAndResetsOnYes) {
  struct Case {
    bool wsidThere;
    int answer;
    const char* start;
  } cases[] = {
      {false, IDNO,
       "Warning: Parvisto cannot access its settings files on your server\n\nPlease ensure"},
      {true, IDNO, "Warning: Parvisto cannot access its settings files on your server located at"},
      {true, IDYES, "Warning: Parvisto cannot access its settings files on your server located at"},
      {false, IDYES,
       "Warning: Parvisto cannot access its settings files on your server\n\nPlease ensure"},
  };
  for (const Case& c : cases) {
    DocFixture f;
    WriteSchool(f, "");
    f.WriteDriveS("Data/Parvisto/PVCentralSettings42.INI", "[SETTINGS]\r\nCallMode=2\r\n");
    if (c.wsidThere) f.WriteDriveS("Data/Parvisto/WSID.INI", "[SETTINGS]\r\nWSID=3\r\n");
    f.WriteProg("PVSettings.INI", "[SETTINGS]\r\n");
    f.Prompter().Push(c.answer);
    EXPECT_EQ(f.Doc().LoadSettings(1), 1);
    ASSERT_EQ(f.Prompter().Calls().size(), 1u);
    EXPECT_EQ(f.Prompter().Calls()[0].text.rfind(c.start, 0), 0u) << f.Prompter().Calls()[0].text;
    EXPECT_EQ(f.Prompter().Calls()[0].style, MB_YESNO | MB_ICONERROR);
    const bool reset = c.answer == IDYES;
    EXPECT_EQ(DocFixture::Exists(f.DriveS("Data/Parvisto/PVCentralSettings42.INI")), !reset);
    EXPECT_EQ(DocFixture::Exists(f.DriveS("Data/Parvisto/PVCentralSettings42.INI.bak")), reset);
    EXPECT_EQ(DocFixture::Exists(f.Prog("PVLocalSettings.INI")), !reset);
    EXPECT_EQ(DocFixture::Exists(f.Prog("PVSettings.OLD")), reset && c.wsidThere);
    EXPECT_EQ(f.Doc().SchID, reset ? 0 : 42);
  }
}

TEST(CoreSettings, WriteCreatesOneMissingFolderLevel) {
  DocFixture f;
  WriteSchool(f, "");
  f.Doc().ReadLocalSettings();
  f.Doc().ReadCentralSettings();
  f.Doc().DataFilePath = "S:\\Fresh";
  std::filesystem::create_directories(f.DriveS("Fresh"));
  f.Doc().WriteCentralSettings();
  EXPECT_TRUE(DocFixture::Exists(f.DriveS("Fresh/Parvisto/PVCentralSettings42.INI")));
  EXPECT_TRUE(f.Prompter().Calls().empty());
}

TEST(CoreSettings, ASettingsFileThatCannotBeWrittenIsSaidOnceARun) {
  const struct {
    const char* name;
    bool readOnlyFolder;  // else the file's name is taken by a folder
    const char* starts;
  } cases[] = {
      {"a read-only folder", true, "Parvisto cannot save its settings: the settings file "},
      {"a folder in the file's place", false,
       "The following error occured while attempting to update the settings file: \n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.readOnlyFolder && geteuid() == 0) continue;  // file modes do not bind the superuser
    DocFixture f;
    WriteSchool(f, "");
    f.Doc().ReadLocalSettings();
    f.Doc().ReadCentralSettings();
    f.Doc().DataFilePath = "S:\\Shut";
    const std::string folder = f.DriveS("Shut/Parvisto");
    std::filesystem::create_directories(folder);
    if (c.readOnlyFolder)
      std::filesystem::permissions(
          folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    else
      std::filesystem::create_directories(folder + "/PVCentralSettings42.INI");
    // The start writes the central settings back, and the day's first run again.
    f.Doc().WriteCentralSettings();
    f.Doc().WriteCentralSettings();
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const auto& calls = f.Prompter().Calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0u, calls[0].text.rfind(c.starts, 0)) << calls[0].text;
    if (c.readOnlyFolder) {
      EXPECT_NE(std::string::npos,
                calls[0].text.find("PVCentralSettings42.INI cannot be written ("))
          << calls[0].text;
    }
  }
}

TEST(CoreSettings, FailingWritesShowOneErrorThenTheRightsMessage) {
  DocFixture f;
  WriteSchool(f, "");
  f.Doc().ReadLocalSettings();
  f.Doc().ReadCentralSettings();
  f.Doc().DataFilePath = "S:\\No\\Such\\Deep";  // two levels missing: not created
  f.Doc().SaveSettings(0);
  const auto& calls = f.Prompter().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(
      calls[0].text.rfind(
          "The following error occured while attempting to update the settings file: \n\n", 0),
      0u);

  // A local failure after a good central save: M5 and then M4.
  DocFixture g;
  WriteSchool(g, "");
  g.Doc().ReadLocalSettings();
  g.Doc().ReadCentralSettings();
  g.Doc().SetProgramFolder("/proc/no-such-folder");
  g.Doc().SaveSettings(0);
  ASSERT_EQ(g.Prompter().Calls().size(), 2u);
  EXPECT_EQ(g.Prompter().Calls()[1].text,
            "You do not have sufficient access rights to amend settings within Parvisto\n\n"
            "Please refer to your IT Administrator");
}

TEST(CoreSettings, SaveOnlyIfMissingLeavesAnExistingCentralFile) {
  DocFixture f;
  WriteSchool(f, "CallMode=2\r\n");
  f.Doc().ReadLocalSettings();
  f.Doc().ReadCentralSettings();
  f.Doc().CallMode = 3;
  f.Doc().SaveSettings(1);
  EXPECT_EQ(DocFixture::Read(f.DriveS("Data/Parvisto/PVCentralSettings42.INI")),
            "[SETTINGS]\r\nSchName=Hill School\r\nCallMode=2\r\n");
  EXPECT_TRUE(DocFixture::Exists(f.Prog("PVLocalSettings.INI")));
}

TEST(CoreSettings, KeyTablesCoverEachKeyOnce) {
  for (const auto* list : {&CentralSettingKeys(), &LocalSettingKeys()}) {
    std::set<std::string> seen;
    for (const SettingKey& k : *list) EXPECT_TRUE(seen.insert(k.Name).second) << k.Name;
  }
  EXPECT_STREQ(CentralSettingKeys().back().Name, "ExportDateFmt");
  EXPECT_STREQ(LocalSettingKeys().front().Name, "AudioPath");
  for (const char* pw : {"ProxyPW", "ServicePW", "SQLPwd", "e1PW", "G2Pw", "SIMSQLPassword"})
    EXPECT_TRUE(FindSettingKey(pw)->Flags & kSettingPassword) << pw;
}

}  // namespace

// The three Vadide Zuzuze exports of the day: pupils, contacts, relationship codes and the
// attendance register, reached through the document's pupil load, first run and search.
#include <cstdio>
#include <string>
#include <vector>

#include "mis/ExportDlg.h"
#include "platform/Prompter.h"
#include "tests/core/OtherWorkstation.h"
#include "tests/mis_reports/ReportDb.h"
#include "tests/mis_reports/Seen.h"

namespace {

const char* const kNoPupils =
    "Parvisto has been unable to download a list of student data from your MIS\nPlease restart "
    "the application to try again";

const char kPupilHeader[] = "PupilId,Forename,Surname,Year,Reg,House,Dob,Upn";
const char kParentHeader[] =
    "PupilId,P1First,P1Last,P1Title,P1Home,P1Work,P1Mobile,P1Email,P1Rel,P1Resp,X,P2First,"
    "P2Last,P2Title,P2Home,P2Work,P2Mobile,P2Email,P2Rel,P2Resp,Y";

class MisVadide : public ReportDb {
 protected:
  void SetUp() override {
    ReportDb::SetUp();
    if (HasFatalFailure()) return;
    Doc().InterfaceType = 11;
    Doc().m_nMISKind = 4;
    Doc().SheetFileName = "S:\\Reports";
  }
  void PupilExport(const std::vector<std::string>& data, int daysAgo = 0,
                   const char* date = "17122026") {
    std::vector<std::string> lines = {kPupilHeader};
    lines.insert(lines.end(), data.begin(), data.end());
    Report(std::string("ParvistoPupilExport_") + date + ".csv", Lines(lines), daysAgo);
  }
  void ParentExport(const std::vector<std::string>& data, int daysAgo = 0) {
    std::vector<std::string> lines = {kParentHeader};
    lines.insert(lines.end(), data.begin(), data.end());
    Report("ParvistoParentExport_17122026.csv", Lines(lines), daysAgo);
  }
  static std::string Parent(const std::string& id, const std::string& rel1,
                            const std::string& resp1, const std::string& rel2,
                            const std::string& resp2) {
    return id + ",Ann,Adams,Mrs,0163296001,0163296002,0770090001,ann@x.org," + rel1 + "," + resp1 +
           ",,Al,Adams,Mr,0163296003,0163296004,0770090002,al@x.org," + rel2 + "," + resp2 + ",";
  }
};

TEST_F(MisVadide, PupilAndParentExportsThroughThePupilLoad) {
  std::vector<std::string> pupils;
  for (int i = 1; i <= 8; ++i)
    pupils.push_back("40" + std::to_string(i) + ",Pat,Pupil" + std::to_string(i) + ",7,7A,Red,,");
  // Windows-1252 names and a quoted house holding a comma arrive whole.
  pupils.push_back("409,Zo\xEB,Br\xFC\x63ke,8,8B,\"Red, North\",,");
  // The exporter's trailer is not a pupil.
  pupils.push_back("Total 9");
  PupilExport(pupils);
  Exec("INSERT INTO CMISRelations VALUES ('Mother','Mother',1)");
  Doc().ParResp = 0;
  ParentExport({Parent("401", "Mother", "true", "Father", "FALSE"),
                Parent("402", "Mother", "", "Father", "TRUE"), "short,line"});
  EXPECT_EQ(1, Doc().GetStudentData());
  EXPECT_TRUE(Prompter().Calls().empty());
  EXPECT_TRUE(Logged("WS Student Report(8 cols)"));
  EXPECT_TRUE(Logged("WS Parent Report(21 cols)"));
  EXPECT_EQ("9\n", Dump("SELECT COUNT(*) FROM Temp2"));
  EXPECT_EQ("409|Zo\xC3\xAB|Br\xC3\xBC\x63ke|8|8B|Red, North||0\n",
            Dump("SELECT RecID,Forename,Surname,Yr,Reg,House,Yr_Reg,Language FROM Temp2 WHERE "
                 "RecID='409'"));
  // A contact without responsibility is emptied; its relationship stays.
  EXPECT_EQ(
      "401|Ann|Adams|Mrs|0163296001|0770090001|0163296002|ann@x.org|Mother||||||||Father\n"
      "402||||||||Mother|Al|Adams|Mr|0163296003|0770090002|0163296004|al@x.org|Father\n",
      Dump("SELECT RecID,Par1FirstName,Par1LastName,Par1Title,Par1HomeNo,Par1MobileNo,"
           "Par1WorkNo,Par1Email,Par1Rel,Par2FirstName,Par2LastName,Par2Title,Par2HomeNo,"
           "Par2MobileNo,Par2WorkNo,Par2Email,Par2Rel FROM SEEMISParent ORDER BY RecID"));

  // With ParResp 1 the relationship decides: Mother is selected, Father is not listed.
  Exec("DELETE FROM Temp2; DELETE FROM SEEMISParent;");
  Doc().ParResp = 1;
  EXPECT_EQ(1, Doc().GetStudentData());
  EXPECT_EQ("401|Ann||Father\n402|Ann||Father\n",
            Dump("SELECT RecID,Par1FirstName,Par2FirstName,Par2Rel FROM SEEMISParent ORDER BY "
                 "RecID"));
}

TEST_F(MisVadide, MissingOrOutOfDateExports) {
  // Only yesterday's pupil export: not found, problem 448, and the parents are not read.
  PupilExport({"401,Pat,Pupil,7,7A,Red,,"}, 1, "16122026");
  ParentExport({Parent("401", "Mother", "TRUE", "Father", "TRUE")});
  Prompter().Push(IDOK);
  // No pupils: the start of the day is told the list was not loaded, and says so.
  EXPECT_EQ(0, Doc().GetStudentData());
  EXPECT_TRUE(
      Logged("Parvisto did not find a file called S:\\Reports\\ParvistoPupilExport_"
             "17122026.csv\n\nPlease re-save your contacts report in Vadide Zuzuze"));
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_EQ("Report files are out of date", Prompter().Calls()[0].fields.at("title"));
  EXPECT_EQ(kNoPupils, Prompter().Calls()[1].text);
  EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM SEEMISParent"));

  // Today's name, last modified yesterday: the question; No keeps the old list.
  PupilExport({"401,Pat,Pupil,7,7A,Red,,"}, 1);
  Prompter() = CScriptedPrompter();
  Prompter().Push(IDNO);
  EXPECT_EQ(0, Doc().GetStudentData());
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_EQ(0u, Prompter().Calls()[0].text.find("Please note that the Student Report\nRead from : "
                                                "S:\\Reports\\ParvistoPupilExport_17122026.csv\n"
                                                "Is dated 16-12-2026 which doesnt agree"));
  EXPECT_TRUE(Logged("User pressed no to reject old report"));
  EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM Temp2"));

  // One line only: the no-data message, nothing written, the list not loaded.
  PupilExport({});
  Prompter() = CScriptedPrompter();
  EXPECT_EQ(0, Doc().GetStudentData());
  ASSERT_FALSE(Prompter().Calls().empty());
  EXPECT_NE(std::string::npos,
            Prompter().Calls()[0].text.find("Parvisto did not detect any valid data from file"));
}

// An export saved or copied only in part stops inside a line. Whichever of the two it is,
// it is not the day's list: nothing is loaded, the office is told to save the reports again,
// and the start of the day says the list was not loaded. The whole exports then load.
TEST_F(MisVadide, AnExportCutShortLoadsNoPupils) {
  std::vector<std::string> pupils = {kPupilHeader};
  for (int i = 1; i <= 8; ++i)
    pupils.push_back("40" + std::to_string(i) + ",Pat,Pupil" + std::to_string(i) + ",7,7A,Red,,");
  const std::string cutPupils = Lines(pupils) + "409,Pat,Pupil9,7";
  pupils.push_back("Total 8");
  const std::string wholePupils = Lines(pupils);
  std::vector<std::string> parents = {kParentHeader,
                                      Parent("401", "Mother", "TRUE", "Father", "TRUE"),
                                      Parent("402", "Mother", "TRUE", "Father", "TRUE")};
  const std::string lastParent = Parent("403", "Mother", "TRUE", "Father", "TRUE");
  const std::string cutParents = Lines(parents) + lastParent.substr(0, lastParent.size() / 2);
  parents.push_back("Total 2");
  const std::string wholeParents = Lines(parents);
  struct Case {
    const char* name;
    std::string pupils, parents;
  } const cases[] = {
      {"pupil export cut", cutPupils, wholeParents},
      {"parent export cut", wholePupils, cutParents},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM Temp2; DELETE FROM SEEMISParent;");
    Prompter() = CScriptedPrompter();
    Report("ParvistoPupilExport_17122026.csv", c.pupils);
    Report("ParvistoParentExport_17122026.csv", c.parents);
    EXPECT_EQ(0, Doc().GetStudentData());
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(2u, shown.size());
    EXPECT_NE(std::string::npos, shown[0].find("The file ends in the middle of a line"))
        << shown[0];
    EXPECT_EQ(kNoPupils, shown[1]);
    EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM Temp2"));
    EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM SEEMISParent"));
  }
  Report("ParvistoPupilExport_17122026.csv", wholePupils);
  Report("ParvistoParentExport_17122026.csv", wholeParents);
  EXPECT_EQ(1, Doc().GetStudentData());
  EXPECT_EQ("8\n", Dump("SELECT COUNT(*) FROM Temp2"));
  EXPECT_EQ("2\n", Dump("SELECT COUNT(*) FROM SEEMISParent"));
}

TEST_F(MisVadide, RelationCodesAtTheFirstRunOfTheDay) {
  ParentExport({Parent("401", "Mother", "TRUE", "Carer", "TRUE"),
                Parent("402", "Mother", "TRUE", "Foster Parent", "TRUE"), "a,b,c"});
  Doc().ConnectMisImportServices();
  ASSERT_TRUE(Doc().m_DayServices.GetWSRelationCodes);
  EXPECT_EQ(0, Doc().m_DayServices.GetWSRelationCodes());
  EXPECT_EQ("Carer|1\nFoster Parent|1\nMother|0\n",
            Dump("SELECT RelCode,Selected FROM CMISRelations ORDER BY RelCode"));
  EXPECT_TRUE(Logged("Row size too short: 3"));
}

TEST_F(MisVadide, AttendanceRegister) {
  for (const char* id : {"501", "502", "503", "504"}) Pupil(id, "Pupil" + std::string(id), "Pat");
  Doc().ReasonCodes = "N;O;";
  Doc().LateCodes = "L;";
  Doc().AM = 1;
  Doc().PM = 1;
  Doc().LATE = 0;
  Doc().LATEPM = 1;
  Report("ParvistoAttendanceRegisterExport_17122026.csv",
         Lines({"PupilId,AM,PM", "501,N,N", "502,/,o", "503,L,L", "504,/,\\", ""}));
  // Both halves absent: added once, for the morning, with both marks.
  EXPECT_EQ(2, Doc().GetAbsentStudentsWS(0));
  EXPECT_TRUE(Logged("Adding student: 'Pupil501' 'Pat' '7A' 'AM' 'NN'"));
  EXPECT_TRUE(Logged("Adding student: 'Pupil502' 'Pat' '7A' 'PM' '/o'"));
  // Lates: LATE is off, so only the afternoon counts.
  Exec("UPDATE Temp2 SET Selected = 0");
  EXPECT_EQ(1, Doc().GetAbsentStudentsWS(1));
  EXPECT_TRUE(Logged("Adding student: 'Pupil503' 'Pat' '7A' 'LATE PM' 'LL'"));

  // A register last modified yesterday: the stop box, problem 448, nobody added.
  Report("ParvistoAttendanceRegisterExport_17122026.csv", Lines({"PupilId,AM,PM", "501,N,N"}), 1);
  Prompter().Push(IDOK);
  Prompter().Push(IDOK);
  const size_t before = CountLogged("Adding student: ");
  EXPECT_EQ(0, Doc().GetAbsentStudentsWS(0));
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_EQ(0u,
            Prompter().Calls()[0].text.find("Please note that the Absence Report\nRead from : "));
  EXPECT_EQ(MB_OK | MB_ICONERROR, Prompter().Calls()[0].style);
  EXPECT_EQ("Report files are out of date", Prompter().Calls()[1].fields.at("title"));
  EXPECT_EQ(before, CountLogged("Adding student: "));

  // No register at all.
  std::filesystem::remove(DriveS("Reports/ParvistoAttendanceRegisterExport_17122026.csv"));
  Prompter() = CScriptedPrompter();
  EXPECT_EQ(0, Doc().GetAbsentStudentsWS(0));
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ(
      "Parvisto did not find the file called "
      "S:\\Reports\\ParvistoAttendanceRegisterExport_17122026.csv\n\nPlease re-save your contacts "
      "report in Vadide Zuzuze",
      Prompter().Calls()[0].text);
}

// The register as other programs save it, through Get Absent and Get Late: UTF-16 with or
// without its mark lists the pupils absent or late in it; bytes that are no text are said
// as such, with nothing listed and never as a day without absences.
TEST_F(MisVadide, RegisterSavedInAnotherEncodingOrAsNoText) {
  for (const char* id : {"501", "502", "503", "504"}) Pupil(id, "Pupil" + std::string(id), "Pat");
  Doc().ReasonCodes = "N;O;";
  Doc().LateCodes = "L;";
  Doc().AM = Doc().PM = Doc().LATEPM = 1;
  Doc().LATE = 0;
  const std::string lines =
      Lines({"PupilId,AM,PM", "501,N,N", "502,/,O", "503,L,L", "504,/,\\", ""});
  auto utf16 = [&](bool bigEndian, bool mark) {
    std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (char c : lines) out += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    return out;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* absent;  // listed by Get Absent; "" when the file is refused
    const char* late;
  };
  const Case cases[] = {
      {"UTF-16LE without a mark", utf16(false, false), "501|AM\n502|PM\n", "503|LATE PM\n"},
      {"UTF-16BE without a mark", utf16(true, false), "501|AM\n502|PM\n", "503|LATE PM\n"},
      {"UTF-16LE with its mark", utf16(false, true), "501|AM\n502|PM\n", "503|LATE PM\n"},
      {"UTF-16LE without a mark, cut in a character", utf16(false, false) + std::string("5", 1),
       "501|AM\n502|PM\n", "503|LATE PM\n"},
      {"no text: zero bytes scattered", std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + lines, "",
       ""},
      {"no text: UTF-16 holding a lone surrogate",
       std::string("5\0"
                   "0\0"
                   "1\0"
                   "\x00\xD8"
                   ",\0",
                   10) +
           utf16(false, false),
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int mode : {0, 1}) {
      const std::string command = mode == 0 ? "Get Absent Students" : "Get Late Students";
      SCOPED_TRACE(command);
      Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
      Report("ParvistoAttendanceRegisterExport_17122026.csv", c.bytes);
      Prompter() = CScriptedPrompter();
      if (mode == 0)
        Doc().OnGetAbsentStudents();
      else
        Doc().OnGetLateStudents();
      EXPECT_EQ(mode == 0 ? c.absent : c.late,
                Dump("SELECT RecID, Session FROM CurrentDay ORDER BY RecID"));
      std::string said;
      for (const auto& call : Prompter().Calls()) said += call.text + "\n";
      EXPECT_EQ(std::string::npos, said.find("No new")) << said;
      if (*c.absent == '\0') {
        EXPECT_NE(std::string::npos, said.find(command + " could not read the school's data"))
            << said;
        EXPECT_NE(std::string::npos, said.find("could not be read as text")) << said;
        EXPECT_NE(std::string::npos, said.find("Nothing has been changed")) << said;
        EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM Temp2 WHERE Selected <> 0"));
      }
    }
  }
}

TEST_F(MisVadide, PupilExportsInOtherValidShapesAndTheirTrailer) {
  auto utf16 = [](const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string(1, c) + '\0';
    return out;
  };
  const std::string lines = Lines(
      {kPupilHeader, "401,Pat,Pupil1,7,7A,Red,,", "402,Sam,Pupil2,7,7B,Blue,,", "END,,,,,,,"});
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"Windows-1252", lines},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + lines},
      {"UTF-16LE with its mark", utf16(lines)},
      // Exporters that end their closing line without a line end.
      {"closing line without a line end", lines.substr(0, lines.find_last_not_of("\r\n") + 1)},
      {"a count as closing line without a line end",
       Lines({kPupilHeader, "401,Pat,Pupil1,7,7A,Red,,", "402,Sam,Pupil2,7,7B,Blue,,"}) +
           "Total 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM Temp2");
    Report("ParvistoPupilExport_17122026.csv", c.bytes);
    CExportDlg dlg;
    EXPECT_EQ(1, dlg.GetWSStudentData(&Doc()));
    // The export's last line is its trailer, never a pupil.
    EXPECT_EQ("401|Pupil1\n402|Pupil2\n", Dump("SELECT RecID, Surname FROM Temp2 ORDER BY RecID"));
  }
}

}  // namespace

namespace {

// The exports' boxes meet another workstation's write to the shared database, refused at
// once if this workstation held it. Recheck data asks about an out-of-date export before
// it takes the database, and its load goes by that answer; Get Absent's box and problem
// 448 for an out-of-date register wait for the database to be given back.
TEST_F(MisVadide, NoExportBoxWaitsForTheDatabase) {
  Exec("INSERT INTO CMISRelations VALUES ('Mother','Mother',1)");
  Doc().ReasonCodes = "N;";
  Doc().AM = 1;
  struct Path {
    const char* name;
    int pupilDaysAgo;                // the pupil export's last change
    bool search;                     // Get Absent (else Recheck data)
    std::vector<int> answers;
    std::vector<std::string> seen;   // the start of each
    const char* pupils;              // Temp2 after
  } const paths[] = {
      {"Recheck data, an old pupil export taken", 1, false, {IDYES},
       {"Please note that the Student Report\nRead from : "}, "401\n402\n"},
      {"Recheck data, an old pupil export refused", 1, false, {IDNO},
       {"Please note that the Student Report\nRead from : ",
        "Parvisto has been unable to download a list of student data"},
       "501\n"},
      {"Get Absent, yesterday's register", 0, true, {IDOK, IDOK, IDOK},
       {"Please note that the Absence Report\nRead from : ", "problem: Report files are out of date",
        "Get Absent Students could not read the school's data from the MIS: "},
       "501\n"},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    Exec("DELETE FROM Temp2; DELETE FROM SEEMISParent; DELETE FROM CurrentDay;");
    Pupil("501", "Pupil501", "Pat");
    PupilExport({"401,Pat,Pupil,7,7A,Red,,", "402,Sam,Pupil,7,7A,Red,,", "Total 2"},
                path.pupilDaysAgo);
    ParentExport({Parent("401", "Mother", "TRUE", "Father", "TRUE")});
    Report("ParvistoAttendanceRegisterExport_17122026.csv", Lines({"PupilId,AM,PM", "501,N,N"}),
           path.search ? 1 : 0);
    Prompter() = CScriptedPrompter();
    for (int answer : path.answers) Prompter().Push(answer);
    OtherWorkstation other(env.File("PV_DATA_P.db"), Doc().SchID + 1);
    PrompterWithOtherWorkstation shown(Prompter(), other);
    Doc().SetPrompter(&shown);
    if (path.search)
      Doc().OnGetAbsentStudents();
    else
      Doc().RecheckData();
    Doc().SetPrompter(&Prompter());
    std::printf("[ %s ] other workstation's writes refused %d of %d\n", path.name, other.Refused(),
                other.writes);
    EXPECT_EQ(0, other.Refused()) << other.Where();
    const std::vector<std::string> seen = Seen(Prompter());
    ASSERT_EQ(path.seen.size(), seen.size()) << ::testing::PrintToString(seen);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(0u, seen[i].rfind(path.seen[i], 0)) << seen[i];
    EXPECT_EQ(path.pupils, Dump("SELECT RecID FROM Temp2 ORDER BY RecID"));
    EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = " +
                          std::to_string(Doc().SchID)));
    Exec("DELETE FROM CurrentDay WHERE SchoolID <> " + std::to_string(Doc().SchID));
  }
}

}  // namespace

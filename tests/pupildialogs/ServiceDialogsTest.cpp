#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <stdexcept>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pupildialogs/AmendReportPage.h"
#include "pupildialogs/BlockedParents.h"
#include "pupildialogs/ContactSheet.h"
#include "pupildialogs/ContactAttempts.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/calllist_db/CallListFixture.h"

namespace {

using pv::testing::SimProcess;

// The dialogs that talk to the service, against the simulator: the first-parent block
// list and the contact attempts of a call.
class ServiceDialogsTest : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    if (HasFatalFailure()) return;
    SimProcess::ExportCaFile();
    for (const char* v :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      unsetenv(v);
    sim = std::make_unique<SimProcess>();
    ASSERT_TRUE(sim->Start());
    Doc().ProxyType = 0;
    Doc().Timeout = 10;
    Doc().m_bSecureLink = 1;
    Doc().BaseUrl = sim->HostPort();
    Doc().m_strServiceHost = sim->HostPort();
    Doc().SchID = 12;
    Doc().m_strSchID = "12";
    Exec(
        "INSERT INTO Temp2 (RecID, Surname, Forename, Yr_Reg, Yr, Reg, House, Language, "
        "ParentRecID, Parent2Block) VALUES"
        " ('R1', 'Adams', 'Amy', '7A', '7', '7A', 'Red', '1', 'P1', 0),"
        " ('R2', 'Baker', 'Ben', '7B', '7', '7B', 'Red', '1', 'P2', 0),"
        " ('O''K', 'Cole', 'Cy', '8A', '8', '8A', 'Red', '1', 'P3', 0)");
  }
  void TearDown() override {
    Doc().DeleteInternetSession();
    CallListFixture::TearDown();
  }
  std::vector<SimProcess::Request> Posts(const std::string& method) {
    std::vector<SimProcess::Request> out;
    for (const auto& r : sim->Requests())
      if (r.method == method) out.push_back(r);
    return out;
  }
  std::string Blocked() {
    return Dump("SELECT RecID FROM Temp2 WHERE Parent2Block<>0 ORDER BY RecID");
  }

  std::unique_ptr<SimProcess> sim;
};

TEST_F(ServiceDialogsTest, GetBlockListCopiesTheServicesListIntoTemp2) {
  // No blocks: the service's "-1" sets nothing.
  EXPECT_EQ(1, CSelectBlockedParentsDlg(&Doc()).GetBlockList(&Doc()));
  EXPECT_EQ("", Blocked());
  EXPECT_NE(std::string::npos, DayLog().find("No parent blocks for 12"));
  ASSERT_TRUE(sim->AddBlock("12", "R2"));
  ASSERT_TRUE(sim->AddBlock("12", "O'K"));
  ASSERT_TRUE(sim->AddBlock("13", "R1"));
  Doc().ConnectPupilDialogServices();
  EXPECT_EQ(2, Doc().m_DayServices.GetBlockList());
  EXPECT_EQ("O'K\nR2\n", Blocked());
  EXPECT_EQ("SchoolID=12", Posts("ShowBlockList").back().body);
  // Replies that carry nothing usable change nothing.
  for (const char* reply : {"", "not xml <", "<xml><Other/></xml>"}) {
    SCOPED_TRACE(reply);
    ASSERT_TRUE(sim->SetReply("ShowBlockList", reply));
    EXPECT_EQ(0, CSelectBlockedParentsDlg(&Doc()).GetBlockList(&Doc()));
    EXPECT_EQ("O'K\nR2\n", Blocked());
  }
}

TEST_F(ServiceDialogsTest, FirstParentOkSendsOnlyNewBlocks) {
  CSelectBlockedParentsDlg dlg(Doc());
  dlg.OnInitDialog();
  EXPECT_TRUE(dlg.m_Buttons.ok);
  dlg.OnSelChangeGroup(pupildialogs::kGroupWholeSchool);
  ASSERT_EQ(3u, dlg.m_Candidates.size());
  EXPECT_TRUE(dlg.m_Buttons.addAll);
  dlg.OnAddSelected({0, 1});
  ASSERT_EQ(2u, dlg.m_Chosen.size());
  EXPECT_EQ("1", dlg.m_Chosen[0][CSelectBlockedParentsDlg::kColParID]);
  // R1 added and removed again before OK never reaches the service.
  int r1 = dlg.m_Chosen[0][CSelectBlockedParentsDlg::kColRecID] == "R1" ? 0 : 1;
  dlg.OnRemove({r1});
  EXPECT_NE(std::string::npos, DayLog().find("Parent Block hadnt been added yet for StudentID=R1"));
  EXPECT_TRUE(Posts("RemoveFromBlockList").empty());
  EXPECT_EQ(IDOK, dlg.OnOK());
  const auto added = Posts("AddToBlockList");
  ASSERT_EQ(1u, added.size());
  EXPECT_EQ("SchoolID=12&StudentID=R2", added[0].body);
  EXPECT_EQ("R2\n", Blocked());
  EXPECT_NE(std::string::npos, DayLog().find("No current contacts to check"));
  // Opened again: the stored block is listed without the marker, and OK sends nothing.
  ASSERT_TRUE(sim->ClearRequests());
  CSelectBlockedParentsDlg again(Doc());
  again.OnInitDialog();
  ASSERT_EQ(1u, again.m_Chosen.size());
  EXPECT_EQ("", again.m_Chosen[0][CSelectBlockedParentsDlg::kColParID]);
  EXPECT_TRUE(again.m_Buttons.removeAll);
  Exec("INSERT INTO CurrentDay (RecID, SchoolID, Status) VALUES ('R9', 12, 'Ready to Call')");
  Prompter().Push(IDNO);
  again.OnOK();
  EXPECT_TRUE(Posts("AddToBlockList").empty());
  EXPECT_EQ("Do you want to re-check parent contacts?", Prompter().Calls().back().text);
}

TEST_F(ServiceDialogsTest, RemovalsReachTheServiceAtOnce) {
  for (const char* id : {"R1", "R2", "O'K"}) ASSERT_TRUE(sim->AddBlock("12", id));
  CSelectBlockedParentsDlg(&Doc()).GetBlockList(&Doc());
  CSelectBlockedParentsDlg dlg(Doc());
  dlg.OnInitDialog();
  ASSERT_EQ(3u, dlg.m_Chosen.size());
  int quoted = -1;
  for (size_t i = 0; i < dlg.m_Chosen.size(); ++i)
    if (dlg.m_Chosen[i][CSelectBlockedParentsDlg::kColRecID] == "O'K") quoted = static_cast<int>(i);
  dlg.OnRemove({quoted});
  EXPECT_EQ("SchoolID=12&StudentID=O%27K", Posts("RemoveFromBlockList").back().body);
  EXPECT_EQ("R1\nR2\n", Blocked());
  EXPECT_EQ(2u, dlg.m_Chosen.size());
  // A refused Remove All is told and the list kept; an accepted one clears both sides.
  ASSERT_TRUE(sim->SetReply("RemoveFromBlockList", "<xml><r>0</r></xml>"));
  dlg.OnRemoveAll();
  EXPECT_EQ("Failed to remove all Student blocks", Prompter().Calls().back().text);
  EXPECT_EQ(2u, dlg.m_Chosen.size());
  EXPECT_EQ("R1\nR2\n", Blocked());
  ASSERT_TRUE(sim->ClearReply("RemoveFromBlockList"));
  dlg.OnRemoveAll();
  EXPECT_TRUE(dlg.m_Chosen.empty());
  EXPECT_EQ("", Blocked());
  EXPECT_EQ("SchoolID=12&StudentID=", Posts("RemoveFromBlockList").back().body);
  EXPECT_NE(std::string::npos, DayLog().find("block removed ok for 2 students"));
}

TEST_F(ServiceDialogsTest, CountRepliesAreReadFromTheirLastCharacters) {
  struct Case {
    const char* reply;
    long number;
  } cases[] = {{"<r>3</r>", 3},
               {"<code>0</code>", 0},
               {"<r>x</r>", -1},
               {"no number", -1},
               {"<r>12 </r>", -1},
               {"", -1},
               {"<a_long_tag>1</a_long_tag>", -1}};
  for (const Case& c : cases)
    EXPECT_EQ(c.number, pupildialogs::CountReplyNumber(c.reply)) << c.reply;
}

TEST_F(ServiceDialogsTest, ContactAttemptsListTheCallsTraceRecords) {
  for (int i = 0; i < 61; ++i)
    ASSERT_TRUE(sim->AddTrace({{"call_ID", "812"},
                               {"TelephoneNo", "0770090" + std::to_string(1000 + i)},
                               {"TimeStart", "2024-03-04T09:1" + std::to_string(i % 10) + ":05"},
                               {"Duration", "12"},
                               {"Description", "Answered " + std::to_string(i)}}));
  CContactAttemptsDlg dlg;
  dlg.Init(&Doc(), "812", "Amy Adams", "04/03/2024");
  dlg.OnInitDialog();
  ASSERT_EQ(60u, dlg.Rows().size());
  EXPECT_EQ("07700901000", dlg.Rows()[0][0]);
  EXPECT_EQ("09:10:05", dlg.Rows()[0][1]);
  EXPECT_EQ("Answered 59", dlg.Rows()[59][3]);
  EXPECT_EQ("ID=812", Posts("GetCallAttempts").back().body);
  EXPECT_EQ("Student Name: Amy Adams", dlg.NameLabel());
  // The export: the CSV header, then one line per attempt.
  const std::string csv = DriveS("attempts.csv");
  ASSERT_TRUE(dlg.WriteCsv(csv));
  std::ifstream in(csv);
  std::string header, first;
  std::getline(in, header);
  std::getline(in, first);
  EXPECT_EQ("StudentName,Date,TelephoneNo,StartTime,Duration,Description\r", header);
  EXPECT_EQ("Amy Adams,04/03/2024,07700901000,09:10:05,12,Answered 0\r", first);

  // Print runs with the list-printing flag up and leaves it down, also when printing fails.
  std::string printed;
  EXPECT_TRUE(dlg.OnPrint([&](const std::string& title, const std::string& name,
                              const std::string& date) {
    printed = title + "|" + name + "|" + date + "|" + std::to_string(Doc().m_bPrintContactAttempts);
    return true;
  }));
  EXPECT_EQ("Contact Attempt Report|Amy Adams|04/03/2024|1", printed);
  EXPECT_EQ(0, Doc().m_bPrintContactAttempts);
  EXPECT_THROW(dlg.OnPrint([](const std::string&, const std::string&, const std::string&) -> bool {
    throw std::runtime_error("no printer");
  }),
               std::runtime_error);
  EXPECT_EQ(0, Doc().m_bPrintContactAttempts);
}

TEST_F(ServiceDialogsTest, ContactAttemptsWithoutDataSayNotCalled) {
  // A first record without a description ends the list before it starts.
  ASSERT_TRUE(sim->AddTrace({{"call_ID", "7"}, {"TelephoneNo", "1"}}));
  ASSERT_TRUE(sim->AddTrace({{"call_ID", "7"}, {"TelephoneNo", "2"}, {"Description", "Rang"}}));
  ASSERT_TRUE(sim->AddTrace({{"call_ID", "9"},
                             {"TelephoneNo", "3"},
                             {"TimeStart", "yesterday"},
                             {"Description", "Rang"}}));
  struct Case {
    const char* callId;
    const char* reply;  // nullptr: the simulator's own
    const char* first;
    size_t requests;
  } cases[] = {{"0", nullptr, "No data / not called", 0},
               {"7", nullptr, "No data / not called", 1},
               {"9", nullptr, "3", 1},
               {"5", "", "No data / not called", 1},
               {"5", "<xml><Trace><Desc", "No data / not called", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callId);
    ASSERT_TRUE(sim->ClearRequests());
    if (c.reply)
      ASSERT_TRUE(sim->SetReply("GetCallAttempts", c.reply));
    else
      ASSERT_TRUE(sim->ClearReply("GetCallAttempts"));
    CContactAttemptsDlg dlg;
    dlg.Init(&Doc(), c.callId, "Amy Adams", "04/03/2024");
    dlg.OnInitDialog();
    ASSERT_FALSE(dlg.Rows().empty());
    EXPECT_EQ(c.first, dlg.Rows()[0][0]);
    EXPECT_EQ(c.requests, Posts("GetCallAttempts").size());
  }
  EXPECT_NE(std::string::npos,
            DayLog().find("Unreadable TimeStart in GetContactAttempts: yesterday"));
}

TEST_F(ServiceDialogsTest, AmendingAQueuingCallStopsItAtTheService) {
  Doc().m_AttCodes[0].Code = "I";
  Doc().m_AttCodes[0].Name = "Illness";
  static_cast<CDocSettings&>(Doc()).UpdateReports = 1;
  Doc().SchID = 5;
  Doc().AddView(model.get());
  Exec(
      "INSERT INTO CurrentDay (RecID, Forename, Surname, SchoolID, Session, Status, CallID) "
      "VALUES ('R1', 'Amy', 'Adams', 5, 'AM', 'Call queuing', 812)");
  Exec("INSERT INTO PreviousDay (RecID, CallID, Response2, SchoolID) VALUES ('R1', 700, 'N', 5)");
  model->FillList("");
  CMyPropertySheet1 sheet;
  sheet.DoModal(0, &Doc());
  CAmendReportDlgPage& page = sheet.AmendPage();
  page.OnInitDialog();
  page.OnChangeReason("I");
  page.OnOK();
  const auto posts = Posts("StopSingleCall334");
  ASSERT_EQ(1u, posts.size());
  EXPECT_EQ("812", posts[0].Form("CallID"));
  EXPECT_EQ("I - Illness", posts[0].Form("Reason"));
  EXPECT_EQ("N\n", Dump("SELECT Response2 FROM PreviousDay"));
}

// Saving a call's recording over a file that is there asks once: the save dialog leaves the
// question to the page, and "No" keeps the file as it was.
TEST_F(ServiceDialogsTest, SavingTheRecordingOverAFileAsksOnce) {
  const std::string kept =
      (std::filesystem::temp_directory_path() / ("pv_recording_" + std::to_string(getpid()) + ".wav"))
          .string();
  std::ofstream(kept) << "the school's own file";
  CMyPropertySheet1 sheet;
  sheet.DoModal(0, &Doc());
  CAmendReportDlgPage& page = sheet.AmendPage();
  page.OnInitDialog();
  Prompter().PushPath(kept);
  Prompter().Push(IDNO);
  page.OnSaveFile();
  const auto& calls = Prompter().Calls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("ChooseFile", calls[0].kind);
  EXPECT_TRUE(calls[0].callerAsksOverwrite) << "the save dialog asks as well";
  EXPECT_EQ(0u, calls[1].text.find("This file already exists")) << calls[1].text;
  std::ifstream in(kept);
  EXPECT_EQ("the school's own file", std::string(std::istreambuf_iterator<char>(in), {}));
  std::filesystem::remove(kept);
}

}  // namespace

// The write-back reports, the emergency contact and the service status against the
// simulator.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/Clock.h"
#include "platform/WaitWindow.h"
#include "tests/server/ServerFixture.h"

namespace {

const char kTimeout[] =
    "Timeout while connecting to Parvisto\nPlease check your internet connection";
// The box's text up to the minutes. The tests append the minutes and the status and compare the
// whole, so spacing and line breaks count.
const char kWaitText[] =
    "Estimated Call Wait time (this is the approximate time calls will take to go out from "
    "now)\n\nMinutes: ";

// Runs each test against a started simulator, with the clock standing still and a wait window that
// records whether it is open. The document and the clock setting are given pointers to members of
// this fixture, so TearDown takes them back before those members are destroyed.
class SchoolReportsTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    Doc().SetWaitWindow(&wait);
    Doc().SetProgramFolder(f.Prog(""));
    // 20 August 2024 12:00 in London: no change of summer time in the 91 days before.
    std::tm noon{};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 7 mean August 2024. timegm reads the
    // fields as UTC, and 11:00 UTC is 12:00 in London in summer.
    noon.tm_year = 124;
    noon.tm_mon = 7;
    noon.tm_mday = 20;
    noon.tm_hour = 11;
    clock.Set(timegm(&noon));
    pv::SetClock(&clock);
    StartSim();
  }
  void TearDown() override {
    Doc().SetWaitWindow(nullptr);
    // The clock is set for the whole program, not for this document; left in place, it would point
    // to a destroyed member in the next test.
    pv::SetClock(nullptr);
    ServerFixture::TearDown();
  }
  // The local time `secondsAgo` before the clock, as the service writes it.
  std::string XmlTimeAgo(long secondsAgo) {
    // Seconds are taken off before the change to local time. For 91 days this gives 21 May 2024
    // 12:00, the same hour as now, because summer time covers the whole span.
    const std::tm local = pv::LocalTime(clock.Now() - secondsAgo);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    // The prompter records dialogs in the same list, so only message boxes are picked out, in the
    // order shown.
    for (const auto& c : Prompter().Calls())
      if (c.kind == "MessageBox") out.push_back(c.text);
    return out;
  }

  CRecordingWaitWindow wait;
  pv::CFixedClock clock;
};

TEST_F(SchoolReportsTest, WriteBackSettingIsSentAndItsRowsLogged) {
  Doc().WriteBack = 3;
  struct Case {
    const char* rows;
    // The row count is logged as the text that was sent, so an empty one leaves two spaces in a
    // row.
    const char* line;
  } cases[] = {{"4", "Updated 4 rows"}, {"", "Updated  rows"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(sim->Set("writeback_rows", c.rows));
    EXPECT_EQ(0, Doc().AdvisePVOfWriteBackSetting());
    EXPECT_NE(std::string::npos, Log().find(std::string(c.line) + "\r\n")) << Log();
  }
  const auto sent = SentTo("AdvisePVOfWriteBackSetting");
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ("SchoolID=1234&WritebackSetting=3", sent[0].body);
  // Two, because the loop above made two calls and each logs its own body and path.
  EXPECT_EQ(2, Count(Log(), "\tAdvisePVOfWriteBackSetting: SchoolID=1234&WritebackSetting=3\r\n"));
  EXPECT_EQ(2, Count(Log(), "\t/TestService1Setup/Service1.asmx/AdvisePVOfWriteBackSetting\r\n"));

  // Timeout 0 stops before the request, after the two lines.
  Doc().Timeout = 0;
  // The log only grows during a test, so the text after this length is what the next call added.
  const std::string before = Log();
  EXPECT_EQ(0, Doc().AdvisePVOfWriteBackSetting());
  const std::string added = Log().substr(before.size());
  EXPECT_EQ(2, Count(added, "\r\n")) << added;
  EXPECT_NE(std::string::npos, added.find("AdvisePVOfWriteBackSetting: SchoolID=1234"));
  // Still the two requests from the loop: the call with Timeout 0 sent none.
  EXPECT_EQ(2u, SentTo("AdvisePVOfWriteBackSetting").size());
}

TEST_F(SchoolReportsTest, WriteBackReportsLogTheirReplyCodes) {
  // The return value does not tell whether the service accepted the report. Mode 0 gives 1 for any
  // reply, even code 5, and -1 for a failing status; mode 1 gives 0 in each case. The outcome can
  // be read from the log line.
  struct Case {
    int xmlMode;
    const char* code;  // nullptr: the service fails with 500
    int result;
    const char* line;
  } cases[] = {
      {0, "0", 1, "AddWritebackInfo update ok"},
      {0, "5", 1, "AddWritebackInfo error "},
      {0, "none", 1, "AddWritebackInfo error "},
      {0, nullptr, -1, "XML - Failed to AddWritebackInfo. Status="},
      {1, "0", 0, "AddWritebackInfo update ok"},
      {1, "5", 0, "AddWritebackInfo error "},
      {1, nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.xmlMode) + " " + (c.code ? c.code : "500"));
    Doc().XMLMode = c.xmlMode;
    // The failure set by a 500 case stays in force until it is cleared, so a case with a code
    // clears it first; otherwise the first case of mode 1 would still get the 500.
    ASSERT_TRUE(c.code ? sim->ClearFailure() && sim->Set("writeback_code", c.code)
                       : sim->SetFailure("status", 500));
    const std::string before = Log();
    const int dialogs = ProblemDialogs();
    EXPECT_EQ(c.result, Doc().AddWritebackInfo("+&", "true", "false", "false", "SIMS SESSION"));
    const std::string added = Log().substr(before.size());
    if (c.line) {
      EXPECT_NE(std::string::npos, added.find(std::string(c.line) + "\r\n")) << added;
    } else {
      // The space after the name matters: it matches the outcome lines "AddWritebackInfo update
      // ok" and "AddWritebackInfo error " of the other cases, neither of which may appear here.
      EXPECT_EQ(std::string::npos, added.find("AddWritebackInfo ")) << added;
    }
    EXPECT_EQ(c.xmlMode == 0 ? 1 : 0, Count(added, "AddWritebackInfo XMLmode = 0"));
    // The first transport shows its failure; the second does not.
    EXPECT_EQ(dialogs + (c.code == nullptr && c.xmlMode == 0 ? 1 : 0), ProblemDialogs());
  }
  ASSERT_TRUE(sim->ClearFailure());
  const auto sent = SentTo("AddWritebackInfo");
  ASSERT_FALSE(sent.empty());
  // The three flags go out in the order they were passed, as dateExpected, comment and minsLate.
  // Swapping arguments in the call would still compile, so this body is what pins the order.
  EXPECT_EQ(
      "id=1234&attMark=%2B%26&dateExpected=true&comment=false&minsLate=false&misId=SIMS%20SESSION",
      sent[0].body);
  EXPECT_EQ("+&", sent[0].Form("attMark"));

  // With the second transport a failing status reads as no reply for the setting too.
  ASSERT_TRUE(sim->SetFailure("status", 500));
  // XMLMode is still 1 from the last case. The result is 0, as after a success, so the log line is
  // what shows the problem.
  EXPECT_EQ(0, Doc().AdvisePVOfWriteBackSetting());
  EXPECT_NE(std::string::npos, Log().find("Problem detected in AdvisePVOfWriteBackSetting\r\n"));
}

TEST_F(SchoolReportsTest, EmergencyContactAgeDecidesTheResult) {
  ASSERT_TRUE(sim->Set("contact_mobile", "07700 900123"));
  ASSERT_TRUE(sim->Set("contact_email", "office@hill.sch"));
  const long day = 86400;
  struct Case {
    std::string amended;
    int result;
    std::string text;
  } cases[] = {
      {XmlTimeAgo(90 * day + 23 * 3600), 1, "21/05/2024"},
      {XmlTimeAgo(91 * day), 2, "21/05/2024"},
      {XmlTimeAgo(0), 1, "20/08/2024"},
      {"last spring", 2, "last spring"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amended);
    ASSERT_TRUE(sim->Set("contact_amended", c.amended));
    EXPECT_EQ(c.result, Doc().CheckForEmergencyContact());
    // A readable time is kept as day/month/year; "last spring" stays as it was sent.
    EXPECT_EQ(c.text, Doc().m_EmergencyContact.LastAmended);
    EXPECT_NE(std::string::npos,
              Log().find("Emergency Contact info: 07700 900123 office@hill.sch Last amended: " +
                         c.text + "\r\n"));
  }
  EXPECT_EQ("ID=1234", SentTo("CheckForEmergencyContact").back().body);
  EXPECT_EQ(0, Count(Log(), "No emergency contact info found"));
}

// A reply without a contact asks the office for one (0); a reply that cannot be read is
// said as such and changes nothing (-1, which asks for nothing).
TEST_F(SchoolReportsTest, EmergencyContactRepliesWithoutAContact) {
  const char kUnreadable[] =
      "The Parvisto service's answer about the school's emergency contact could not be read";
  // The sign-in page is well-formed markup and still counts as unreadable. A contact with a mobile
  // number alone counts as no contact and gives 0. A status of 500 gives -1 like an unreadable
  // reply, but has its own log line and neither of the other two.
  struct Case {
    const char* reply;
    int status;
    int result;
    bool noContactLine;
    bool unreadable;
  } cases[] = {
      {"<html><body>not xml", 200, -1, false, true},
      {"<?xml version=\"1.0\"?>\r\n<xml><Contact><MobileNo>07700 9", 200, -1, false, true},
      {"<HTML><body>Please sign in to the network</body></HTML>", 200, -1, false, true},
      {"<xml></xml>", 200, 0, true, false},
      {"<xml><Contact><MobileNo>077</MobileNo></Contact></xml>", 200, 0, true, false},
      {"<html>Error</html>", 500, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Set again for each case, so that the checks below can tell values that were kept from values
    // left by an earlier case.
    Doc().m_EmergencyContact.Mobile = "07700 900111";
    Doc().m_EmergencyContact.Email = "kept@hill.sch";
    Doc().m_EmergencyContact.LastAmended.clear();
    ASSERT_TRUE(sim->SetReply("CheckForEmergencyContact", c.reply, c.status));
    const std::string before = Log();
    const size_t messages = Messages().size();
    EXPECT_EQ(c.result, Doc().CheckForEmergencyContact());
    const std::string added = Log().substr(before.size());
    EXPECT_EQ(c.noContactLine ? 1 : 0, Count(added, "No emergency contact info found"));
    if (c.status == 500) {
      EXPECT_NE(std::string::npos,
                added.find("XML - Failed to get emergency contact. Status=\r\n"));
    }
    EXPECT_EQ(c.unreadable ? 1 : 0,
              Count(added,
                    "CheckForEmergencyContact: the reply of the Parvisto service could "
                    "not be read ("));
    if (c.unreadable) {
      // An ASSERT, because the next line takes the last message and needs it to be the new one.
      ASSERT_EQ(messages + 1, Messages().size());
      // rfind from position 0 gives 0 only if the message begins with this text; what follows it
      // is left open.
      EXPECT_EQ(0u, Messages().back().rfind(kUnreadable, 0)) << Messages().back();
      EXPECT_EQ("07700 900111", Doc().m_EmergencyContact.Mobile);
      EXPECT_EQ("kept@hill.sch", Doc().m_EmergencyContact.Email);
    }
  }

  // Of two contacts the second wins; each is logged.
  ASSERT_TRUE(sim->SetReply(
      "CheckForEmergencyContact",
      "<xml><Contact><MobileNo>1</MobileNo><EmailAddr>a@b</EmailAddr><LastAmended>" +
          XmlTimeAgo(200 * 86400) +
          "</LastAmended></Contact><Contact><MobileNo>2</MobileNo><EmailAddr>c@d</EmailAddr>"
          "<LastAmended>" +
          XmlTimeAgo(86400) + "</LastAmended></Contact></xml>"));
  const std::string before = Log();
  // The first contact is 200 days old and would give 2 on its own; the result 1 comes from the
  // second, amended a day ago.
  EXPECT_EQ(1, Doc().CheckForEmergencyContact());
  EXPECT_EQ("2", Doc().m_EmergencyContact.Mobile);
  EXPECT_EQ("c@d", Doc().m_EmergencyContact.Email);
  EXPECT_EQ(2, Count(Log().substr(before.size()), "Emergency Contact info: "));

  // Timeout 0: the message, no request.
  Doc().Timeout = 0;
  // Emptied first, so that the check for no requests speaks for the two calls below alone.
  ASSERT_TRUE(sim->ClearRequests());
  EXPECT_EQ(-1, Doc().CheckForEmergencyContact());
  // A number is passed because two empty values are a different case, which sends nothing and
  // returns 0.
  EXPECT_EQ(-1, Doc().SetEmergencyContact("07700", ""));
  EXPECT_TRUE(sim->Requests().empty());
  EXPECT_EQ(kTimeout, Messages().back());
  EXPECT_EQ(MB_OK | MB_ICONERROR, Prompter().Calls().back().style);
  EXPECT_NE(std::string::npos, Log().find("Timeout in CheckForEmergencyContact\r\n"));
  EXPECT_NE(std::string::npos, Log().find("Timeout in SetEmergencyContact\r\n"));
}

TEST_F(SchoolReportsTest, EmergencyContactIsSavedAndThankedOnlyForItsCodes) {
  const char kThanks[] = "Emergency Contact data updated - Thank you";
  // Both values empty: nothing is sent and the document keeps its values.
  Doc().m_EmergencyContact.Mobile = "kept";
  EXPECT_EQ(0, Doc().SetEmergencyContact("", ""));
  EXPECT_TRUE(SentTo("AddEmergencyContact").empty());
  EXPECT_EQ("kept", Doc().m_EmergencyContact.Mobile);

  // Codes 0 and -1 both bring the thank-you box. Other replies also return 0 but without thanks,
  // so the result alone does not show that the contact was saved; only a failing status gives -1.
  struct Case {
    const char* code;  // nullptr: 500
    int result;
    bool thanked;
  } cases[] = {
      {"0", 0, true}, {"-1", 0, true}, {"3", 0, false}, {"none", 0, false}, {nullptr, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code ? c.code : "500");
    ASSERT_TRUE(c.code ? sim->ClearFailure() && sim->Set("contact_code", c.code)
                       : sim->SetFailure("status", 500));
    const size_t messages = Messages().size();
    EXPECT_EQ(c.result, Doc().SetEmergencyContact("", "a+b&c@school.example"));
    EXPECT_EQ(messages + (c.thanked ? 1 : 0), Messages().size());
    if (c.thanked) {
      EXPECT_EQ(kThanks, Messages().back());
    }
  }
  // One line for each of the two thanked codes, 0 and -1.
  EXPECT_EQ(2, Count(Log(), "Emergency Contact data added"));
  EXPECT_NE(std::string::npos, Log().find("XML - Failed to set emergency contact. Status=\r\n"));
  ASSERT_TRUE(sim->ClearFailure());
  const auto sent = SentTo("AddEmergencyContact");
  // The empty mobile number is still sent, as a blank field, when only the address is given.
  EXPECT_EQ("ID=1234&Mobile=&Email=a%2Bb%26c%40school.example", sent.front().body);

  // The View command shows the document's values and saves what the dialog gives; the
  // service then reports the contact it stored.
  Prompter().PushFields({{"Mobile", "07700 900999"}, {"Email", "head@hill.sch"}}, IDOK);
  Prompter().Push(IDOK);
  // The table above left this code at "none", which would bring no thank-you box to take the
  // second answer.
  ASSERT_TRUE(sim->Set("contact_code", "0"));
  Doc().OnViewEmergencyContact();
  const auto& calls = Prompter().Calls();
  auto dialog = std::find_if(calls.begin(), calls.end(),
                             [](const auto& c) { return c.name == "CEmergencyDlg"; });
  ASSERT_NE(calls.end(), dialog);
  EXPECT_EQ("0", dialog->fields.at("Mode"));
  // The dialog opens with the address that the earlier SetEmergencyContact calls left in the
  // document.
  EXPECT_EQ("a+b&c@school.example", dialog->fields.at("Email"));
  EXPECT_EQ(1, Doc().CheckForEmergencyContact());
  EXPECT_EQ("07700 900999", Doc().m_EmergencyContact.Mobile);
  EXPECT_EQ("head@hill.sch", Doc().m_EmergencyContact.Email);

  // Skip sends nothing.
  ASSERT_TRUE(sim->ClearRequests());
  Prompter().Push(IDCANCEL);
  Doc().OnViewEmergencyContact();
  EXPECT_TRUE(SentTo("AddEmergencyContact").empty());
}

TEST_F(SchoolReportsTest, ServiceStatusShowsTheLastStatusAsSent) {
  ASSERT_TRUE(sim->Set("service_mins", "12.5"));
  ASSERT_TRUE(sim->Set("service_status", "Busy & slow"));
  EXPECT_EQ(1, Doc().GetServiceStatus());
  EXPECT_EQ(std::string(kWaitText) + "12.5\n\nStatus: Busy & slow", Messages().back());
  EXPECT_EQ(MB_OK | MB_ICONINFORMATION, Prompter().Calls().back().style);
  EXPECT_EQ("ID=1234", SentTo("GetServiceStatus").back().body);
  // The wait window must be gone once the call returns, after a failure as well as after a reply.
  EXPECT_FALSE(wait.exists);

  // A reply without a status, or one that is not XML, still gives 1 and a box with blank values;
  // only the failing status gives 0. Of two statuses the last is shown as a whole: the second has
  // no Mins, so the minutes are blank and the 5 of the first is not carried over.
  struct Case {
    const char* reply;
    int status;
    int result;
    std::string message;
  } cases[] = {
      {"<xml></xml>", 200, 1, std::string(kWaitText) + "\n\nStatus: "},
      {"not xml at all", 200, 1, std::string(kWaitText) + "\n\nStatus: "},
      {"<xml><Status><Mins>5</Mins><SystemStatus>A</SystemStatus></Status>"
       "<Status><SystemStatus>B</SystemStatus></Status></xml>",
       200, 1, std::string(kWaitText) + "\n\nStatus: B"},
      {"<html>Error</html>", 500, 0, "Unable to retrieve service status - please try again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    ASSERT_TRUE(sim->SetReply("GetServiceStatus", c.reply, c.status));
    Doc().OnGetCallWaitTime();
    // The message is checked after the menu command and the result through a direct call, so both
    // ways in are covered for the same reply.
    EXPECT_EQ(c.message, Messages().back());
    EXPECT_EQ(c.result, Doc().GetServiceStatus());
    EXPECT_FALSE(wait.exists);
  }
}

}  // namespace

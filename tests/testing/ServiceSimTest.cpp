/*
 * Drives a simulated call service over HTTPS and plain HTTP, and checks both its replies and what
 * it records of each request. The fixture tests start a fresh simulator with a log-in, post form
 * bodies through Call, and then read back the replies, the request list and the registered calls.
 * Because that state builds up inside one simulator, the order of steps within a test matters: an
 * upload creates the call ids that later results, stops and queries name. Tests outside the
 * fixture start their own simulator with other options, or call the form, reply, strict-reader and
 * automatic-result code directly without a server.
 */
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <thread>
#include <vector>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/TestCerts.h"
#include "testing/servicesim/AutoResults.h"
#include "testing/servicesim/FormBody.h"
#include "testing/servicesim/ReplyWriter.h"
#include "testing/servicesim/SimProcess.h"
#include "testing/servicesim/StrictReader.h"

using pv::testing::SimProcess;

namespace {

// Method names are appended to this straight away, and the recorder reports the same joined text
// as a request's path, so it is a path without a host.
const std::string kWs = SimProcess::DefaultWsUrl();

// Two rows of a call upload as the program sends them: the rowset in the persisted
// XML format, the OtherInfo element, and the form escapes of "&" and "+".
std::string UploadBody() {
  // The two rows carry DOSRecID 17 and 18, which the service answers as ClientRecID beside the ids
  // it gives. The surnames hold an apostrophe, an ampersand and a plus on purpose, since those are
  // the characters that XML or form decoding could damage.
  std::string xml =
      "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
      "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
      "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
      "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
      "<s:AttributeType name='DOSRecID' rs:number='1'><s:datatype dt:type='int'/></s:AttributeType>"
      "</s:ElementType></s:Schema><rs:data>"
      "<z:row DOSRecID='17' RecID='A100' Forename='Ann' Surname='O&apos;Neil &amp; Co' Yr_Reg='7A' "
      "DayPhone='01632 960001' Session='AM' SchoolID='1234'/>"
      "<z:row DOSRecID='18' RecID='A101' Forename='Bob' Surname='Smith+Jones' Yr_Reg='8B' "
      "SchoolID='1234'/>"
      "</rs:data><OtherInfo SchoolID='1234' CallMode='2' Priority='0' Version='4.104' SIMS7='0' "
      "LateSMS='0'/>"
      "</xml>";
  // Only "&" and "+" are escaped, because form decoding would take the first for a field separator
  // and the second for a space: "Smith+Jones" travels as "Smith%2BJones" and "&amp;" as "%26amp;".
  // The XML holds no "%", so that needs no escape here; a "%EB" put in afterwards is read as one
  // byte.
  std::string cleaned;
  for (char c : xml) {
    if (c == '&')
      cleaned += "%26";
    else if (c == '+')
      cleaned += "%2B";
    else
      cleaned += c;
  }
  // Joined after the escaping, so that this "&" stays a real separator between the two fields.
  return "xmlMsg=" + cleaned + "&InterfaceID=3";
}

// The number that the program's code readers take from a reply's last characters.
std::string CodeFromTail(const std::string& reply, size_t window) {
  // Takes the text between the first ">" in the tail and the next "<". With a window of 10 and a
  // reply ending ">98765</r>", the bracket, five characters and the closing tag fill it exactly,
  // so a longer code would lose its ">" and give an empty string. An earlier ">" inside the window
  // would be taken instead, so what stands before a short code must hold none. A reply shorter
  // than the window is used whole.
  std::string tail = reply.size() > window ? reply.substr(reply.size() - window) : reply;
  size_t gt = tail.find('>');
  if (gt == std::string::npos) return {};
  size_t lt = tail.find('<', gt);
  if (lt == std::string::npos) return {};
  return tail.substr(gt + 1, lt - gt - 1);
}

// Gives each test its own simulator, so call ids begin at 5001 and the request list begins empty.
// The exact ids, counts and list positions in the tests rest on that.
class ServiceSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SimProcess::Options o;
    o.user = "svcuser";
    o.password = "svc pass";
    sim_ = std::make_unique<SimProcess>(o);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a simulator
    // that did not start.
    ASSERT_TRUE(sim_->Start());
  }
  // Sends the same log-in that SetUp gave the simulator, so a refusal seen through Call has
  // another cause than the password. Tests of the log-in itself, or of requests without one, use
  // Post directly.
  SimProcess::Response Call(const std::string& method, const std::string& body) {
    return sim_->Post(kWs + method, body, "svcuser", "svc pass");
  }
  std::unique_ptr<SimProcess> sim_;
};

// Two simulators run side by side here, which works only if each takes a port of its own. After
// Stop, a request must fail in the transfer itself and not merely return an error status.
TEST_F(ServiceSimTest, StartsOnAFreePortAndStops) {
  EXPECT_GT(sim_->Port(), 0);
  EXPECT_EQ(sim_->HostPort(), "127.0.0.1:" + std::to_string(sim_->Port()));
  SimProcess second;
  ASSERT_TRUE(second.Start());
  EXPECT_NE(second.Port(), sim_->Port());
  second.Stop();
  EXPECT_FALSE(second.Running());
  EXPECT_NE(second.Get("/").curlCode, 0);
}

// Walks the log-in table, then uses the recorder to confirm what was sent. The positions in the
// request list match the rows of the table, because refused requests are recorded as well.
TEST_F(ServiceSimTest, HttpLogInIsChecked) {
  struct Case {
    const char* user;
    const char* password;
    long status;
  } cases[] = {{"svcuser", "svc pass", 200},
               {"svcuser", "wrong", 401},
               {"", "", 401},
               {"other", "svc pass", 401}};
  for (const auto& c : cases) {
    auto r = sim_->Post(kWs + "GetServiceStatus", "ID=1234", c.user, c.password);
    EXPECT_EQ(r.status, c.status) << c.user << "/" << c.password;
    if (c.status == 401) {
      // A refusal must not carry the answer along with the 401.
      EXPECT_EQ(r.body.find("<Status>"), std::string::npos);
    }
  }
  auto requests = sim_->Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_TRUE(requests[0].auth);
  EXPECT_EQ(requests[0].authUser, "svcuser");
  // The row with an empty user counts as a request without a log-in, unlike the wrong password in
  // row 1, which is a log-in that was refused.
  EXPECT_FALSE(requests[2].auth);
  EXPECT_EQ(requests[1].status, 401);
  // Downloads and recordings are fetched without a log-in.
  EXPECT_EQ(sim_->Get("/").status, 200);
}

// Follows two calls from upload to results. New calls are numbered in row order, so rows 17 and 18
// become 5001 and 5002, and every later step refers to those numbers.
TEST_F(ServiceSimTest, UploadGivesIdsAndResultsCarryThem) {
  auto up = Call("AddCallNewSP", UploadBody());
  ASSERT_EQ(up.status, 200);
  EXPECT_NE(
      up.body.find("<Anything><ClientRecID>17</ClientRecID><call_ID>5001</call_ID></Anything>"),
      std::string::npos)
      << up.body;
  EXPECT_NE(up.body.find("<ClientRecID>18</ClientRecID><call_ID>5002</call_ID>"),
            std::string::npos);
  // Nothing may follow the closing tag, not even a line break.
  EXPECT_EQ(up.body.substr(up.body.size() - 6), "</xml>");

  // Sent again (its reply was lost): the same calls, no new ones.
  auto again = Call("AddCallNewSP", UploadBody());
  EXPECT_NE(again.body.find("<call_ID>5001</call_ID>"), std::string::npos);
  auto calls = sim_->Calls();
  // Two and not four: the repeated rows were matched to the calls already registered.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].recId, "A100");
  EXPECT_EQ(calls[0].schoolId, "1234");

  auto check = Call("CheckCallIDs", "SchoolID=1234");
  EXPECT_NE(check.body.find("<ClientRecID>18</ClientRecID><call_ID>5002</call_ID>"),
            std::string::npos);
  EXPECT_EQ(Call("CheckCallIDs", "SchoolID=999").body.find("Anything"), std::string::npos);

  // Both results go to call 5002. The second does not overwrite the first but adds another entry,
  // so 5002 is expected twice in the reply below.
  ASSERT_TRUE(sim_->AddResult({{"call_ID", "5002"}, {"action1", "3"}, {"reply", "Ill today"}}));
  ASSERT_TRUE(sim_->AddResult({{"call_ID", "5002"}, {"reply", "back tomorrow"}}));
  auto results = Call("GetResp", "ID=1234&start=2000-01-01&end=2100-12-31&group=All pupils&param=");
  ASSERT_EQ(results.status, 200);
  const std::string& b = results.body;
  size_t first = b.find("<Call><call_ID>5001</call_ID>");
  size_t second = b.find("<Call><call_ID>5002</call_ID>");
  // Starting one past the previous hit finds the second entry for the same call. Had that hit been
  // npos, adding 1 would wrap to 0 and search from the start; the asserts that follow stop the
  // test in that case.
  size_t third = b.find("<Call><call_ID>5002</call_ID>", second + 1);
  ASSERT_NE(first, std::string::npos) << b;
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  // The name has been through form decoding, XML parsing and XML writing. The apostrophe returns
  // as a plain character, while the ampersand has to be escaped again.
  EXPECT_NE(b.find("<last_name>O'Neil &amp; Co</last_name>"), std::string::npos);
  // A plus sent without its escape would have come back as a space.
  EXPECT_NE(b.find("<last_name>Smith+Jones</last_name>"), std::string::npos);
  EXPECT_NE(b.find("<reason>pre</reason>"), std::string::npos);
  EXPECT_NE(b.find("<action1>3</action1>"), std::string::npos);
  // Results of one call are listed in the order in which they were added.
  EXPECT_LT(b.find("Ill today"), b.find("back tomorrow"));
  // The same query with a range that ends in January 2000 lists no call, so the dates do filter
  // the reply.
  EXPECT_EQ(
      Call("GetResp", "ID=1234&start=2000-01-01&end=2000-01-02&group=&param=").body.find("<Call>"),
      std::string::npos);
}

// A school's morning upload runs to hundreds of kilobytes: the whole form body reaches
// the service, however large (the HTTP library alone stops form bodies at 8 KB).
// What a service's readers make of a body: standard form decoding, then a strict XML
// reader in the document's declared encoding (UTF-8 when it declares none), which must
// also be the charset the request names, when it names one.
TEST(ServiceSimStrictReader, BodiesAServiceCanAndCannotRead) {
  struct Case {
    const char* name;
    std::string body;
    std::string contentType;
    bool readable;
  };
  // The two content types differ only in naming a charset. The Windows-1252 body appears once with
  // each, and the charset alone turns it from readable to unreadable.
  const std::string form = "application/x-www-form-urlencoded";
  const std::string utf8 = form + "; charset=utf-8";
  // The byte EB is a letter in Windows-1252, but in UTF-8 it opens a three-byte sequence, and the
  // quote after it cannot continue one. So "Zo%EB" is readable only where the document declares
  // Windows-1252, while "Zo%C3%AB" is good UTF-8. The character reference in the first row is
  // plain ASCII and does not depend on the encoding. The last row passes because there is no XML
  // value to check.
  const Case cases[] = {
      {"letters as character references", "xmlMsg=%3Cxml+a%3D%27%26%23321%3Bukasz%27%2F%3E", utf8,
       true},
      {"UTF-8 letters, no declaration", "xmlMsg=%3Cxml+a%3D%27Zo%C3%AB%27%2F%3E", form, true},
      {"Windows-1252 letter, no declaration", "xmlMsg=%3Cxml+a%3D%27Zo%EB%27%2F%3E", form, false},
      {"declared UTF-8, Windows-1252 letter",
       "xmlMsg=%3C%3Fxml+version%3D%271.0%27+encoding%3D%27UTF-8%27%3F%3E%3Cf+a%3D%27Zo%EB%27%2F%"
       "3E",
       utf8, false},
      {"declared Windows-1252, Windows-1252 letter",
       "xmlMsg=%3C%3Fxml+version%3D%271.0%27+encoding%3D%27windows-1252%27%3F%3E%3Cf+a%3D%27Zo%EB%"
       "27%"
       "2F%3E",
       form, true},
      {"declared Windows-1252, charset UTF-8",
       "xmlMsg=%3C%3Fxml+version%3D%271.0%27+encoding%3D%27windows-1252%27%3F%3E%3Cf+a%3D%27Zo%EB%"
       "27%"
       "2F%3E",
       utf8, false},
      {"the words (perc) and (plus)",
       "xmlMsg=(perc)3Cxml(plus)a(perc)3D(perc)27b(perc)27(perc)2F(perc)3E", form, false},
      {"a % without two hex digits", "xmlMsg=%3Cxml%2F%3E&Note=100%", form, false},
      {"a % before one hex digit", "xmlMsg=%3Cxml%2F%3E%2", form, false},
      {"a bare & in a value", "xmlMsg=%3Cxml+a%3D%27Jo+%26+Al%27%2F%3E", form, false},
      {"a < in a value", "xmlMsg=%3Cxml+a%3D%27%3CAl%3E%27%2F%3E", form, false},
      {"a reference to no character", "xmlMsg=%3Cxml+a%3D%27%26%230%3B%27%2F%3E", form, false},
      {"escaped < & > \" '",
       "xmlMsg=%3Cxml+a%3D%27%26lt%3B%26amp%3B%26gt%3B%26quot%3B%26apos%3B%27%2F%3E", form, true},
      {"not closed", "xmlMsg=%3Cxml%3E%3Ca%3E%3C%2Fxml%3E", form, false},
      {"no XML value at all", "ID=1234&Version=4.104", utf8, true},
  };
  for (const Case& c : cases) {
    // An empty string means that the body is readable; otherwise the text gives the reason, which
    // is printed when a case fails.
    const std::string error = pv::sim::StrictReader::BodyError(c.body, c.contentType);
    EXPECT_EQ(c.readable, error.empty()) << c.name << ": " << error;
  }
}

// A request the service cannot read is refused as a service refuses it, before any of its
// work is done, and the listing says why.
TEST_F(ServiceSimTest, AnUnreadableRequestIsRefusedAndRecorded) {
  // The 14 characters of "Forename='Ann'" are swapped after UploadBody has done its escaping, so
  // "%EB" reaches the service as a single byte. The XML declares no encoding and is therefore read
  // as UTF-8, where that byte is wrong.
  std::string latin = UploadBody();
  latin.replace(latin.find("Forename='Ann'"), 14, "Forename='Zo%EB'");
  EXPECT_EQ(500, Call("AddCallNewSP", latin).status);
  // Sent without a log-in and still answered 500 rather than 401. Its "(perc)" is ordinary text to
  // a form decoder, so the value never becomes XML.
  const auto tavrel = sim_->Post("/modwebservice/service1.asmx/AddInterfaceBlocksAdded",
                                 "xmlMsg=(perc)3Cxml(perc)2F(perc)3E");
  EXPECT_EQ(500, tavrel.status);
  // The first body also held a good second row. No call at all is registered, so a refused upload
  // is not taken in part.
  EXPECT_TRUE(sim_->Calls().empty());
  const auto requests = sim_->Requests();
  ASSERT_EQ(2u, requests.size());
  for (const auto& r : requests) {
    EXPECT_EQ(500, r.status) << r.method;
    // Position 0 means that the note begins with this word, not just that it contains it.
    EXPECT_EQ(0u, r.note.find("unreadable ")) << r.note;
  }
  EXPECT_NE(std::string::npos, requests[0].note.find("not valid UTF-8")) << requests[0].note;
}

// Sends 1500 rows in one form body and checks it at three points: the reply, the registered calls
// and the recorded text.
TEST_F(ServiceSimTest, LargeFormBodiesArriveWhole) {
  std::string rows;
  const int kRows = 1500;
  for (int i = 1; i <= kRows; ++i)
    rows += "<z:row DOSRecID='" + std::to_string(i) + "' RecID='R" + std::to_string(i) +
            "' Forename='Pupil' Surname='Number " + std::to_string(i) + "' SchoolID='1234'/>";
  std::string body = "xmlMsg=<xml xmlns:rs='r' xmlns:z='z'><rs:data>" + rows +
                     "</rs:data><OtherInfo SchoolID='1234'/></xml>&InterfaceID=3";
  // Each row takes between 84 and 93 characters, so the body comes to well over 100000. The assert
  // keeps the test from passing on a body too small to prove anything.
  ASSERT_GT(body.size(), 100000u);
  auto up = Call("AddCallNewSP", body);
  ASSERT_EQ(up.status, 200);
  // Ids follow the rows without gaps, so row 1500 has to be call 6500. A body cut short would lose
  // this last row first.
  EXPECT_NE(up.body.find("<ClientRecID>" + std::to_string(kRows) + "</ClientRecID><call_ID>" +
                         std::to_string(5000 + kRows) + "</call_ID>"),
            std::string::npos);
  EXPECT_EQ(sim_->Calls().size(), static_cast<size_t>(kRows));
  auto requests = sim_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The recorder keeps the body as it was sent, before any form decoding.
  EXPECT_EQ(requests[0].body, body);
  // The control paths take large bodies as well.
  std::string big(20000, 'x');
  ASSERT_TRUE(sim_->AddResult({{"call_ID", "5001"}, {"reply", big}}));
  EXPECT_NE(Call("GetResp", "ID=1234&start=2000-01-01&end=2100-12-31&group=&param=").body.find(big),
            std::string::npos);
}

// Checks that the bare code can be read back from the end of each real reply. The log-in methods
// use a window of 50 because they may also return a session hash, which would not fit in 10.
TEST_F(ServiceSimTest, CodeRepliesSurviveTheTailReaders) {
  struct Case {
    const char* method;
    const char* body;
    size_t window;
    const char* code;
  } cases[] = {
      {"UpdateReports334", "DateExpected=N/A&Response=Ill&CallID=5001&LanguageID=-1", 10, "1"},
      {"AddEmergencyContact", "ID=1234&Mobile=07700900001&Email=a@b.c", 10, "0"},
      {"AddWritebackInfo", "id=1234&attMark=I&dateExpected=&comment=&minsLate=0&misId=1", 10, "0"},
      {"StopSingleCall334", "CallID=424242&Reason=Ill&DateExpected=N/A", 10, "0"},
      {"CheckUserPWHash", "SchoolID=1234&UserName=nobody&Pass=x", 50, "10"},
      {"CheckAdminUserPWHash", "SchoolID=1234&Pass=x", 50, "0"},
  };
  for (const auto& c : cases) {
    auto r = Call(c.method, c.body);
    ASSERT_EQ(r.status, 200) << c.method;
    EXPECT_EQ(CodeFromTail(r.body, c.window), c.code) << c.method << ": " << r.body;
  }
}

// Sets up one school, its administrator and two users, then runs the log-in table in order. The
// order counts, because a repeated wrong password gets a different code from the first one.
TEST_F(ServiceSimTest, LogInUsersAndAdministrator) {
  ASSERT_TRUE(sim_->Set("school_id", "1234"));
  ASSERT_TRUE(sim_->Set("admin_password", "Secret"));
  ASSERT_TRUE(sim_->AddUser("jsmith", "pw1"));
  // The third argument is the code this user receives even with the right password.
  ASSERT_TRUE(sim_->AddUser("old", "pw2", "98"));
  struct Case {
    const char* method;
    const char* body;
    const char* code;  // nullptr: a session hash
  } cases[] = {
      {"CheckUserPWHash", "SchoolID=1234&UserName=jsmith&Pass=pw1", nullptr},
      {"CheckUserPWHash", "SchoolID=1234&UserName=jsmith&Pass=bad", "1"},
      {"CheckUserPWHash", "SchoolID=1234&UserName=jsmith&Pass=bad", "2"},
      {"CheckUserPWHash", "SchoolID=9999&UserName=jsmith&Pass=pw1", "10"},
      {"CheckUserPWHash", "SchoolID=1234&UserName=old&Pass=pw2", "98"},
      {"CheckAdminUserPWHash", "SchoolID=1234&Pass=secret", nullptr},
      {"CheckAdminUserPWHash", "SchoolID=1234&Pass=Secret", "1"},
      {"CheckAdminUserPWHash", "SchoolID=1234&Pass=Secret", "2"},
      {"CheckAdminUserPWHash", "SchoolID=9999&Pass=secret", "0"},
  };
  for (const auto& c : cases) {
    std::string got = CodeFromTail(Call(c.method, c.body).body, 50);
    if (c.code) {
      EXPECT_EQ(got, c.code) << c.body;
    } else {
      // The hash itself is not fixed, so only its length is checked. The codes in the table have
      // at most two characters, so none of them could pass for a hash.
      EXPECT_GT(got.size(), 10u) << c.body;
    }
  }
}

// Prepares an absence, school details and two calls, then checks that the replies reflect them and
// the changes made along the way.
TEST_F(ServiceSimTest, RecordRepliesFollowTheSchoolsState) {
  ASSERT_TRUE(sim_->AddAbsent("A100", "12/03/2026", "no date"));
  ASSERT_TRUE(sim_->SetSchoolDetails({{"timezone", "2"}}));
  ASSERT_EQ(Call("AddCallNewSP", UploadBody()).status, 200);
  std::string tongue =
      "xmlMsg=<xml><rs:data xmlns:rs='r' xmlns:z='z'><z:row RecID='A100' Language='7'/>"
      "</rs:data></xml>&SchoolID=1234";
  // In order: later steps read what earlier ones left.
  struct Case {
    const char* path;  // method name, or a whole path when it starts with "/"
    std::string body;
    long status;
    const char* has;
  } cases[] = {
      {"GetVersion2", "InterfaceType=3", 200, "<Version><BuildRef>4.104</BuildRef></Version>"},
      {"GetLanguages", "SchoolID=1234", 200,
       "<language_ID>2</language_ID><description>Polish</description>"},
      {"GetLastAbsent3803", "SchoolID=1234&RecID=A100", 200,
       "<last_absent>12/03/2026</last_absent>"},
      {"GetSchoolDetails", "SchoolID=1234", 200,
       "<timezone>2</timezone><countrycode>44</countrycode>"},
      {"GetServiceStatus", "ID=1234", 200,
       "<Status><Mins>0</Mins><SystemStatus>Normal</SystemStatus></Status>"},
      {"AddEmergencyContact", "ID=1234&Mobile=07700900123&Email=x@y.z", 200, ">0</r>"},
      {"CheckForEmergencyContact", "ID=1234", 200, "<Contact><MobileNo>07700900123</MobileNo>"},
      {"UploadMotherTongueData", tongue, 200, ">0</r>"},
      {"GetMotherTongue", "SchoolID=1234&StudentID=", 200,
       "<languageID>7</languageID><student_id>A100</student_id>"},
      {"StopSingleCall334", "CallID=5001&Reason=Ill&DateExpected=N/A", 200, ">1</r>"},
      {"StopSingleCall334", "CallID=5001&Reason=Ill&DateExpected=N/A", 200, ">0</r>"},
      {"GetResp", "ID=1234&start=&end=&group=&param=", 200, "<main_reason>Ill</main_reason>"},
      {"StopAllCalls", "SchoolID=1234", 200, ">1</r>"},
      {"NoSuchMethod", "", 404, ""},
      // The second transport's address holds two slashes after the host.
      {"//TestService1Setup/Service1.asmx/GetVersion2", "InterfaceType=3", 200, "<BuildRef>"},
  };
  for (const auto& c : cases) {
    // A full path is used as it stands, which keeps the two leading slashes of the last row.
    std::string path = c.path[0] == '/' ? c.path : kWs + c.path;
    auto r = sim_->Post(path, c.body, "svcuser", "svc pass");
    EXPECT_EQ(r.status, c.status) << c.path;
    // An empty expected text is found in any reply, so the unknown method is judged by its status
    // alone.
    EXPECT_NE(r.body.find(c.has), std::string::npos) << c.path << ": " << r.body;
  }
}

// Sets each failure mode in turn and checks what the client sees of it. Setting a new failure
// replaces the one before, so the loop needs no clearing between cases.
TEST_F(ServiceSimTest, FailureModes) {
  struct Case {
    const char* mode;
    int code;
    long status;
    bool transferOk;
    const char* bodyHas;
  } cases[] = {
      {"status", 401, 401, true, nullptr}, {"status", 500, 500, true, nullptr},
      {"empty", 0, 200, true, nullptr},    {"badxml", 0, 200, true, "<first_na"},
      {"close", 0, 0, false, nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(sim_->SetFailure(c.mode, c.code));
    auto r = Call("GetServiceStatus", "ID=1234");
    EXPECT_EQ(r.status, c.status) << c.mode;
    EXPECT_EQ(r.curlCode == 0, c.transferOk) << c.mode;
    if (std::string(c.mode) == "empty") {
      EXPECT_TRUE(r.body.empty());
    }
    if (c.bodyHas) {
      EXPECT_NE(r.body.find(c.bodyHas), std::string::npos);
    }
  }
  // A failure limited by count and path lets the others through.
  ASSERT_TRUE(sim_->SetFailure("status", 503, 0, "GetLanguages", 2));
  EXPECT_EQ(Call("GetServiceStatus", "ID=1").status, 200);
  EXPECT_EQ(Call("GetLanguages", "SchoolID=1").status, 503);
  EXPECT_EQ(Call("GetLanguages", "SchoolID=1").status, 503);
  EXPECT_EQ(Call("GetLanguages", "SchoolID=1").status, 200);

  ASSERT_TRUE(sim_->SetFailure("slow", 0, 300));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(Call("GetServiceStatus", "ID=1").status, 200);
  // Only a lower limit is checked, since a busy machine can add any amount of time to the 300 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
  ASSERT_TRUE(sim_->ClearFailure());

  ASSERT_TRUE(sim_->SetReply("GetServiceStatus", "<xml><Status><Mins>5</Mins></Status></xml>"));
  EXPECT_EQ(Call("GetServiceStatus", "ID=1").body, "<xml><Status><Mins>5</Mins></Status></xml>");
  // With the last argument true the upload is still carried out although its reply is empty, so
  // both calls exist afterwards. This is the lost reply that makes a program send its rows again.
  ASSERT_TRUE(sim_->SetReply("AddCallNewSP", "", 200, true));
  EXPECT_EQ(Call("AddCallNewSP", UploadBody()).body, "");
  EXPECT_EQ(sim_->Calls().size(), 2u);
}

// Compares a request with a log-in and one without, as the recorder keeps them. Form gives a
// decoded field, while body stays encoded until DecodeBlocksBody turns "%27" into a quote and "+"
// into a space.
TEST_F(ServiceSimTest, RecorderKeepsBodiesAndTheTavrelPost) {
  Call("UpdatePVVersions", "ID=1234&Version=4.104&interfaceid=3&Installed=1");
  auto tavrel =
      sim_->Post("/modwebservice/service1.asmx/AddInterfaceBlocksAdded",
                 "xmlMsg=%3Cxml%3E%3Cz%3Arow+PhoneNo%3D%2701632+960001%27%2F%3E%3C%2Fxml%3E");
  EXPECT_EQ(tavrel.status, 200);
  auto requests = sim_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "UpdatePVVersions");
  EXPECT_EQ(requests[0].path, kWs + "UpdatePVVersions");
  EXPECT_EQ(requests[0].Form("Version"), "4.104");
  EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[1].method, "AddInterfaceBlocksAdded");
  EXPECT_FALSE(requests[1].auth);
  EXPECT_EQ(SimProcess::DecodeBlocksBody(requests[1].body),
            "<xml><z:row PhoneNo='01632 960001'/></xml>");
  // Reset empties the request list while the simulator goes on running.
  ASSERT_TRUE(sim_->Reset());
  EXPECT_TRUE(sim_->Requests().empty());
}

TEST(ServiceSimFiles, ServesDownloadsAndRecordingsUnderTheRootOnly) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folders.
  auto root = std::filesystem::temp_directory_path() / ("pv_sim_root_" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "msgs");
  // The length of 10 has to be given, because the text holds two zero bytes and a string built
  // from the literal alone would end at the first, after "RIFF".
  std::ofstream(root / "msgs" / "1234.wav", std::ios::binary) << std::string("RIFF\0\0WAVE", 10);
  std::ofstream(root / "PVUpdate4.doc", std::ios::binary) << "program";
  SimProcess::Options o;
  o.rootDir = root.string();
  o.alsoPlainPort = true;
  SimProcess sim(o);
  ASSERT_TRUE(sim.Start());
  ASSERT_GT(sim.PlainPort(), 0);
  struct Case {
    const char* path;
    long status;
    // The last path would lead back to PVUpdate4.doc, which does exist under the root. It is
    // refused for climbing out of its folder and not because the file is missing.
    size_t length;
  } cases[] = {{"/msgs/1234.wav", 200, 10},
               {"/PVUpdate4.doc", 200, 7},
               {"/missing.wav", 404, 0},
               {"/../etc/passwd", 404, 0},
               {"/msgs/%2e%2e/PVUpdate4.doc", 404, 0}};
  for (const auto& c : cases) {
    auto r = sim.Get(c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(r.body.size(), c.length) << c.path;
    }
  }
  // The plain port serves the same files and shares the recorder and failure modes.
  EXPECT_EQ(sim.GetPlain("/msgs/1234.wav").body.size(), 10u);
  // The empty path does not limit the failure, and the count of 1 uses it up on the first request.
  ASSERT_TRUE(sim.SetFailure("status", 503, 0, "", 1));
  EXPECT_EQ(sim.GetPlain("/").status, 503);
  EXPECT_EQ(sim.GetPlain("/").status, 200);
  auto requests = sim.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().verb, "GET");
  EXPECT_EQ(requests.back().path, "/");
  std::filesystem::remove_all(root);
}

// Get trusts the test CA unless it is given another one, so the first request shows that the
// simulator works before the failures are tried.
TEST(ServiceSimCertificate, ClientsMustTrustTheTestCa) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start());
  EXPECT_EQ(sim.Get("/").status, 200);
  // Without the test CA, or trusting an unrelated certificate, the check fails.
  for (const std::string& ca : {std::string(), std::string(pv::testing::kOtherCert)}) {
    auto r = sim.Get("/", ca);
    // The transfer ends during the TLS handshake, so no HTTP status ever arrives.
    EXPECT_EQ(r.status, 0) << ca;
    EXPECT_NE(r.curlCode, 0) << ca;
  }
}

TEST(ServiceSimReplies, CodeTailWindowsAndFormDecoding) {
  using pv::sim::FormBody;
  using pv::sim::ReplyWriter;
  // The longest code here, "98765", is also the longest that a window of 10 can hold with its
  // brackets and closing tag.
  for (std::string code : {"0", "1", "-1", "100", "98765"})
    EXPECT_EQ(CodeFromTail(ReplyWriter::Code(code), 10), code);
  // The window of 50 has to work for one digit as well as for 30 characters. With "7" it reaches
  // far back into the reply, where an earlier ">" would be picked up in place of the right one.
  for (std::string code : {"7", "abcdefghijklmnopqrstuvwxyz0123"})
    EXPECT_EQ(CodeFromTail(ReplyWriter::Code(code), 50), code);
  // A "%" without two hex digits after it is kept as it is, so "100%" survives here although
  // StrictReader refuses such a body. Field names are matched by exact case, and a field with an
  // empty value still counts as present.
  FormBody f("xmlMsg=a %26 b %2B c+d 100%&InterfaceID=3&Empty=");
  EXPECT_EQ(f.Get("xmlMsg"), "a & b + c d 100%");
  EXPECT_EQ(f.Get("InterfaceID"), "3");
  EXPECT_TRUE(f.Has("Empty"));
  EXPECT_FALSE(f.Has("interfaceid"));
}

}  // namespace

namespace {
// Fetches a URL with curl directly, so that plain HTTP can be spoken to the HTTPS port. It returns
// 0 when the transfer fails, because status is then never filled in.
long PlainGetStatus(const std::string& url) {
  CURL* curl = curl_easy_init();
  long status = 0;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
  // The body is thrown away, but the full size must be returned, or curl would stop the transfer
  // with a write error. The "+" turns the lambda into a plain function pointer, which a variadic
  // function such as curl_easy_setopt needs.
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION,
      +[](char*, size_t size, size_t count, void*) { return size * count; });
  // A port that accepts the connection but never answers then fails the test instead of hanging
  // it.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return status;
}
}  // namespace

// The service's port answers the connection test's plain GET as the real host does, while
// HTTPS on it goes on as before: many connections at once, a large body whole.
TEST(ServiceSim, TheServicePortAlsoAnswersPlainHttp) {
  SimProcess::Options o;
  o.alsoPlainPort = true;
  o.plainOnServicePort = true;
  SimProcess sim(o);
  ASSERT_TRUE(sim.Start());
  // One request of each kind comes first, on this thread alone. That also means curl's global
  // set-up, which the first curl_easy_init performs if needed, is done before the threads start.
  EXPECT_EQ(200, PlainGetStatus("http://" + sim.HostPort() + "/"));
  EXPECT_EQ(200, sim.Get("/").status);

  std::vector<std::thread> clients;
  std::atomic<int> answered{0};
  // Odd numbers use HTTPS and even ones plain HTTP, eight of each, so both kinds meet on the port
  // together. The loop variable is captured by value because it changes while the threads run.
  for (int i = 0; i < 16; ++i)
    clients.emplace_back([&sim, &answered, i] {
      const long status =
          i % 2 ? sim.Get("/").status : PlainGetStatus("http://" + sim.HostPort() + "/");
      if (status == 200) ++answered;
    });
  // All threads must have ended before the count is read. It also makes the large post below the
  // last request in the list.
  for (auto& client : clients) client.join();
  EXPECT_EQ(16, answered.load());

  const std::string big(300000, 'x');
  // The reply does not matter here, only that the recorder holds all 300007 characters of the
  // body.
  sim.Post("/anything/big", "xmlMsg=" + big);
  const auto requests = sim.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ("xmlMsg=" + big, requests.back().body);
}

// The time an automatic result says the parent was reached: some minutes after the call
// came in, but never later than now (the call's age), nor past the day's end.
TEST(ServiceSimAutoResults, TheCallTimeIsNeverInTheFuture) {
  struct Case {
    const char* name;
    const char* in;
    int callId;
    long age;
    const char* out;
  };
  // The result is the earliest of three times: the call's own minutes after date_in, date_in plus
  // its age, and 23:59:59. Call 12 is an hour old and gets its three minutes. Call 14 is first
  // only 20 seconds old, so 23:52:40 becomes 23:53:00; when it is two hours old its minutes would
  // pass midnight, so the day's last second is used.
  const Case cases[] = {
      {"old enough: the call's own minutes after", "2026-12-26T09:00:00", 12, 3600,
       "2026-12-26T09:03:00"},
      {"a call only 20 seconds old", "2026-12-26T23:52:40", 14, 20, "2026-12-26T23:53:00"},
      {"a call just in", "2026-12-26T10:15:30", 9, 0, "2026-12-26T10:15:30"},
      {"late in the day: the day's last second", "2026-12-26T23:58:30", 14, 7200,
       "2026-12-26T23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pv::sim::Fields record = {{"date_in", c.in}};
    pv::sim::AutoResultSettings settings;
    // With no delay and a full share, every case gets a result, even the call of age 0, and the
    // assert below relies on that.
    settings.delaySeconds = 0;
    settings.sharePercent = 100;
    ASSERT_TRUE(pv::sim::AutoResult(settings, c.callId, c.age, "", record));
    // AutoResult writes into the record it is given. If it added no date_out, this stays empty and
    // the comparison fails.
    std::string out;
    for (const auto& f : record)
      if (f.first == "date_out") out = f.second;
    EXPECT_EQ(c.out, out);
  }
}

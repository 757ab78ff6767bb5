// The simulator's side of the school's smaller requests: the keys each method needs and
// the replies a test can script.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/servicesim/SimProcess.h"

using pv::testing::SimProcess;

namespace {

// GoogleTest builds a new fixture for each test, so every test has its own simulator, and scripted
// codes, contacts and log pieces do not carry over.
class SchoolRequestsSim : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<SimProcess>();
    ASSERT_TRUE(sim_->Start());
  }
  // The method name is appended straight to the service URL. The body goes out as given, so
  // callers must form-encode the values themselves.
  SimProcess::Response Call(const std::string& method, const std::string& body) {
    return sim_->Post(SimProcess::DefaultWsUrl() + method, body);
  }
  std::unique_ptr<SimProcess> sim_;
};

// Each body lacks the key named in the last column, and the reply must be a 500 that names it.
// GetServiceStatus shows that SchoolID does not pass for ID.
TEST_F(SchoolRequestsSim, BodiesWithoutTheMethodsKeysAreRefused) {
  struct Case {
    const char* method;
    const char* body;
    const char* missing;
  } cases[] = {
      {"GetLanguages", "ID=1", "SchoolID"},
      {"LogUpload", "Log=x&SchoolID=1", "FileName"},
      {"UploadMotherTongueData", "SchoolID=1", "xmlMsg"},
      {"GetMotherTongue", "SchoolID=1", "StudentID"},
      {"GetServiceStatus", "SchoolID=1", "ID"},
      {"CheckForEmergencyContact", "", "ID"},
      {"AddEmergencyContact", "ID=1&Mobile=07700", "Email"},
      {"AdvisePVOfWriteBackSetting", "SchoolID=1", "WritebackSetting"},
      {"AddWritebackInfo", "id=1&attMark=I&dateExpected=false&comment=false&minsLate=false",
       "misId"},
  };
  for (const Case& c : cases) {
    auto r = Call(c.method, c.body);
    EXPECT_EQ(500, r.status) << c.method;
    EXPECT_NE(std::string::npos, r.body.find(std::string("Missing parameter: ") + c.missing))
        << c.method << ": " << r.body;
  }
  // Nothing was stored by a refused request.
  EXPECT_EQ(std::string::npos, Call("CheckForEmergencyContact", "ID=1").body.find("<Contact>"));
}

TEST_F(SchoolRequestsSim, CodesAndTheStoredContactCanBeScripted) {
  const char kInfo[] = "id=1&attMark=I&dateExpected=false&comment=false&minsLate=false&misId=X";
  EXPECT_NE(std::string::npos, Call("AddWritebackInfo", kInfo).body.find(">0</r>"));
  ASSERT_TRUE(sim_->Set("writeback_code", "5"));
  EXPECT_NE(std::string::npos, Call("AddWritebackInfo", kInfo).body.find(">5</r>"));
  // The word none leaves the result element out of the reply, which differs from a reply with code
  // 0.
  ASSERT_TRUE(sim_->Set("writeback_code", "none"));
  EXPECT_EQ(std::string::npos, Call("AddWritebackInfo", kInfo).body.find("<r"));

  ASSERT_TRUE(sim_->Set("contact_code", "3"));
  // The scripted code 3 changes only the reply, as the contact is still stored. Its values are
  // decoded on the way: %20 to a space, %2B to a plus and %40 to an at sign.
  auto r = Call("AddEmergencyContact", "ID=1&Mobile=07700%20900123&Email=a%2Bb%40c.d");
  EXPECT_NE(std::string::npos, r.body.find(">3</r>"));
  r = Call("CheckForEmergencyContact", "ID=1");
  EXPECT_NE(std::string::npos,
            r.body.find("<MobileNo>07700 900123</MobileNo><EmailAddr>a+b@c.d</EmailAddr>"
                        "<LastAmended>20"))
      << r.body;
}

// The piece for two.txt comes between the two for one.txt, so joining by order of arrival alone
// would mix them.
TEST_F(SchoolRequestsSim, LogPiecesJoinPerFileName) {
  ASSERT_EQ(200, Call("LogUpload", "Log=a%26b%00&SchoolID=1&FileName=one.txt").status);
  ASSERT_EQ(200, Call("LogUpload", "Log=x&SchoolID=1&FileName=two.txt").status);
  ASSERT_EQ(200, Call("LogUpload", "Log=%2Bc%0D%0A&SchoolID=1&FileName=one.txt").status);
  std::string joined;
  ASSERT_TRUE(sim_->Control("log_upload", {{"name", "one.txt"}}, &joined));
  // The length is given because a plain literal would end at the NUL. Four bytes come from each
  // piece, 8 in all.
  EXPECT_EQ(std::string("a&b\0+c\r\n", 8), joined);
  // Asking for a name that was never uploaded succeeds with empty text.
  ASSERT_TRUE(sim_->Control("log_upload", {{"name", "none.txt"}}, &joined));
  EXPECT_EQ("", joined);
}

}  // namespace

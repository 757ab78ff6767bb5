#include <gtest/gtest.h>

#include <algorithm>

#include "calllist/PhoneNumberRules.h"

using namespace calllist;

namespace {

CallRuleSettings Settings(int country, const std::string& std, int roiStd = 0,
                          int interfaceType = 0) {
  CallRuleSettings s;
  s.Country = country;
  s.SchSTD = std;
  s.ROIStd = roiStd;
  s.InterfaceType = interfaceType;
  return s;
}

bool Logged(const RuleLog& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

}  // namespace

TEST(NormalisePhoneNumber, FollowsTheCountryRules) {
  struct Case {
    const char* what;
    CallRuleSettings settings;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"UK mobile typed in groups", Settings(1, "01632"), "07700 900 123", "07700900123"},
      {"UK layout characters only", Settings(1, "01632"), "(01632) 960-001", "01632960001"},
      {"UK six-digit local number", Settings(1, "01632"), "960001", "01632960001"},
      {"UK London 0171", Settings(1, "01632"), "0171 123 4567", "02071234567"},
      {"UK London 0181", Settings(1, "01632"), "0181 123 4567", "02081234567"},
      {"UK ten digits 09", Settings(1, "01632"), "0912345678", "07912345678"},
      {"UK ten digits 0410", Settings(1, "01632"), "0410123456", "07710123456"},
      {"UK ten digits 03", Settings(1, "01632"), "0312345678", "07712345678"},
      {"UK ten digits 05", Settings(1, "01632"), "0512345678", "07852345678"},
      {"UK ten digits 08", Settings(1, "01632"), "0812345678", "07882345678"},
      {"UK ten digits 01 kept", Settings(1, "01632"), "0123456789", "0123456789"},
      {"UK empty number", Settings(1, "01632"), "", " "},
      {"UK short after dialling code", Settings(1, "0"), "12", " "},
      {"UK 1470 prefix", Settings(1, "01632"), "1470 07700900123", "07700900123"},
      {"UK plus sign dropped", Settings(1, "01632"), "+44 7700 900123", "447700900123"},
      {"UK letters dropped", Settings(1, "01632"), "0161 496 0000 ext 12", "0161496000012"},
      {"UK sixteen digits kept here", Settings(1, "01632"), "1234567890123456", "1234567890123456"},
      {"Ireland five digits", Settings(0, "021"), "12345", "12345"},
      {"Ireland five digits with ROIStd", Settings(0, "021", 1), "12345", "02112345"},
      {"Ireland four digits", Settings(0, "021", 1), "1234", " "},
      {"Ireland six digits with ROIStd", Settings(0, "021", 1), "123 456", "021123456"},
      {"Ireland seven digits with ROIStd", Settings(0, "021", 1), "1234567", "0211234567"},
      {"Ireland six digits kept", Settings(0, "021"), "123456", "123456"},
      {"Ireland eight digits with ROIStd kept", Settings(0, "021", 1), "12345678", "12345678"},
      {"Ireland mobile", Settings(0, "021"), "087 123 4567", "0871234567"},
      {"Ireland no dialling code added below 10", Settings(0, "021"), "9876543", "9876543"},
      {"Isle number beginning 4", Settings(5, "01624"), "412345", "07624412345"},
      {"Isle number beginning 6", Settings(5, "01624"), "612345", "01624612345"},
      {"New Zealand seven digits", Settings(2, "09"), "1234567", " "},
      {"New Zealand eight digits", Settings(2, "09"), "12345678", "12345678"},
      {"Interface 6 eight digits", Settings(2, "09", 0, 6), "12345678", "0912345678"},
      {"Interface 6 stops at a dot", Settings(2, "09", 0, 6), "021234567.89", "021234567"},
      {"Dot is no stop elsewhere", Settings(2, "09"), "021234567.89", "02123456789"},
  };
  for (const Case& c : cases) {
    RuleLog log;
    EXPECT_EQ(NormalisePhoneNumber(c.in, c.settings, log), c.out) << c.what;
  }
}

TEST(NormalisePhoneNumber, LogsWhereItAddsOrStops) {
  RuleLog log;
  NormalisePhoneNumber("12345", Settings(0, "021", 1), log);
  EXPECT_EQ(log, RuleLog{"Detected no: 12345 adding std to front: 021"});
  log.clear();
  NormalisePhoneNumber("12345", Settings(0, "021", 0), log);
  EXPECT_TRUE(log.empty());
  log.clear();
  NormalisePhoneNumber("12345678", Settings(2, "09", 0, 6), log);
  EXPECT_EQ(log, RuleLog{"Detected no: 12345678 adding std to front: 09"});
  log.clear();
  NormalisePhoneNumber("0212.3", Settings(2, "09", 0, 6), log);
  EXPECT_EQ(log, RuleLog{". detected - leave no as 0212"});
}

TEST(ValidateContactDetails, NormalisesKeepsAndDropsNumbers) {
  CallListRow row;
  row.RecID = "R1";
  row.Email = "parent@example.org";
  row.DayPhone = "07700 900 123";
  row.Phone1Desc = "Mum Mobile";
  row.Phone2 = "1234567890123456";  // too long
  row.Phone2Desc = "Dad Work";
  row.Phone3 = "123";  // the dialling code goes in front once, not twice
  row.Phone3Desc = "Gran";
  row.Phone4 = "+44 7700 900456";
  row.Phone5 = "12";
  row.Phone5Desc = "short";
  RuleLog log;
  ValidateContactDetails(row, Settings(1, "01632"), log);
  EXPECT_EQ(row.Email, "parent@example.org");
  EXPECT_EQ(row.DayPhone, "07700900123");
  EXPECT_EQ(row.Phone1Desc, "Mum Mobile");
  EXPECT_EQ(row.Phone2, " ");
  EXPECT_EQ(row.Phone2Desc, " ");
  EXPECT_EQ(row.Phone3, "01632123");
  EXPECT_EQ(row.Phone3Desc, "Gran");
  EXPECT_EQ(row.Phone4, "447700900456");
  EXPECT_EQ(row.Phone5, " ");
  EXPECT_EQ(row.Phone5Desc, " ");
  EXPECT_TRUE(
      Logged(log, "Number 2 (1234567890123456) for RecID: R1 is too long and was not kept"));
  EXPECT_TRUE(Logged(log, "Number 5 (12) for RecID: R1 is too short and was not kept"));
  EXPECT_TRUE(Logged(log,
                     "Number 4 (+44 7700 900456) for RecID: R1 held letters or a plus sign; kept "
                     "as 447700900456"));
  EXPECT_EQ(log.size(), 3u) << "a short local number and a plain number give no reason";
}

// Each later press of Select Students validates the rows already listed again, so a number
// the pass stored must come out of the next pass as it went in.
TEST(ValidateContactDetails, GivesTheDiallingCodeOnceOverRepeatedPasses) {
  struct Case {
    const char* what;
    CallRuleSettings settings;
    std::string in;
    int passes;
    std::string out;
  };
  const Case cases[] = {
      {"UK short number, one pass", Settings(1, "01632"), "999", 1, "01632999"},
      {"UK short number, two passes", Settings(1, "01632"), "999", 2, "01632999"},
      {"UK short number, three passes", Settings(1, "01632"), "999", 3, "01632999"},
      {"UK six-digit local number, two passes", Settings(1, "01632"), "960001", 2, "01632960001"},
      {"UK number given the code already", Settings(1, "01632"), "01632999", 1, "01632999"},
      {"UK code and number typed with a blank", Settings(1, "01632"), "01632 999", 2, "01632999"},
      {"UK short number typed with blanks", Settings(1, "01632"), "9 9 9", 2, "01632999"},
      {"UK local number typed with a blank", Settings(1, "01632"), "960 001", 3, "01632960001"},
      {"UK short number with a leading 0", Settings(1, "01632"), "0161 4960", 2, "01614960"},
      {"UK code without its 0, two passes", Settings(1, "1632"), "9999", 2, "16329999"},
      {"Ireland ROIStd, three passes", Settings(0, "01", 1), "12345", 3, "0112345"},
      {"Ireland ROIStd, a leading 0", Settings(0, "01", 1), "021 2345", 2, "0212345"},
      {"Isle mobile, two passes", Settings(5, "01624"), "4123", 2, "076244123"},
      {"Isle mobile with no school code", Settings(5, ""), "412345", 2, "07624412345"},
      {"Isle short number, two passes", Settings(5, "01624"), "999", 2, "01624999"},
  };
  for (const Case& c : cases) {
    CallListRow row;
    row.RecID = "R1";
    row.DayPhone = c.in;
    row.Phone1Desc = "Mum Mobile";
    RuleLog log;
    for (int pass = 0; pass < c.passes; ++pass) ValidateContactDetails(row, c.settings, log);
    EXPECT_EQ(row.DayPhone, c.out) << c.what;
    EXPECT_EQ(row.Phone1Desc, "Mum Mobile") << c.what;
  }
}

TEST(ValidateContactDetails, BlanksImplausibleEmail) {
  struct Case {
    std::string address;
    bool valid;
  };
  const Case cases[] = {
      {"a.b@example.org", true},
      {"ab@c.d", true},
      {"@example.org", false},
      {".ab@example", false},
      {"ab@example", false},
      {"ab.example", false},
      {"", false},
      {" ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidEmail(c.address), c.valid) << c.address;
    CallListRow row;
    row.Email = c.address;
    RuleLog log;
    ValidateContactDetails(row, Settings(1, "01632"), log);
    EXPECT_EQ(row.Email, c.valid ? c.address : " ") << c.address;
  }
}

TEST(RemoveDisallowedNumbers, KeepsOnlyTextableNumbersOfLateRows) {
  struct Case {
    const char* what;
    int country;
    std::string session;
    int sendLateSMS;
    std::string prefixLogged;  // empty: the rule does not run
    std::string phones[5];
    std::string after[5];
  };
  const Case cases[] = {
      {"UK late",
       1,
       "LATE AM",
       1,
       "07",
       {"01632960001", "07700900123", "12", "", " "},
       {"", "07700900123", "12", "", " "}},
      {"UK not late",
       1,
       "AM",
       1,
       "",
       {"01632960001", "07700900123", "", "", ""},
       {"01632960001", "07700900123", "", "", ""}},
      {"UK late without SendLateSMS",
       1,
       "LATE PM",
       0,
       "",
       {"01632960001", "", "", "", ""},
       {"01632960001", "", "", "", ""}},
      {"Ireland late",
       0,
       "LATE LESSON 2",
       1,
       "08",
       {"0871234567", "0212345678", "", "", ""},
       {"0871234567", "", "", "", ""}},
      {"New Zealand late",
       2,
       "LATE PM",
       1,
       "02",
       {"0211234567", "0912345678", "", "", ""},
       {"0211234567", "", "", "", ""}},
      {"Australia late",
       3,
       "LATE PM",
       1,
       "04",
       {"0412345678", "0298765432", "", "", ""},
       {"0412345678", "", "", "", ""}},
      {"Country 4 late removes all",
       4,
       "LATE AM",
       1,
       "",
       {"07700900123", "0412345678", "123", "12", ""},
       {"", "", "", "12", ""}},
      {"Country 5 late keeps 07",
       5,
       "LATE AM",
       1,
       "07",
       {"07624412345", "01624612345", "", "", ""},
       {"07624412345", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    CallListRow row;
    row.RecID = "R9";
    row.Session = c.session;
    for (int i = 0; i < 5; ++i) {
      PhoneSlot(row, i) = c.phones[i];
      PhoneDescSlot(row, i) = "desc";
    }
    CallRuleSettings s = Settings(c.country, "0");
    s.SendLateSMS = c.sendLateSMS;
    RuleLog log;
    RemoveDisallowedNumbers(row, s, log);
    int removed = 0;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(PhoneSlot(row, i), c.after[i]) << c.what << " slot " << i;
      const bool gone = c.after[i] != c.phones[i];
      removed += gone;
      EXPECT_EQ(PhoneDescSlot(row, i), gone ? "" : "desc") << c.what << " slot " << i;
    }
    const bool runs = c.sendLateSMS == 1 && c.session.rfind("LATE", 0) == 0;
    if (runs) {
      ASSERT_FALSE(log.empty()) << c.what;
      EXPECT_EQ(log[0], "Removing numbers with any prefix apart from: " + c.prefixLogged) << c.what;
      EXPECT_EQ(static_cast<int>(log.size()), 1 + removed) << c.what;
      if (removed > 0) {
        EXPECT_EQ(log[1], "Removed landline nos for : R9") << c.what;
      }
    } else {
      EXPECT_TRUE(log.empty()) << c.what;
    }
  }
}

TEST(NumberKindTests, LookAtAllFiveNumbersByCountry) {
  struct Case {
    const char* what;
    std::string numbers[5];
    bool ukMobile, ukLandline, ieMobile, ieLandline, nzMobile, nzLandline, auMobile, auLandline;
  };
  const Case cases[] = {
      {"UK mobile in slot 3",
       {"", "", "07700900123", "", ""},
       true,
       false,
       false,
       true,
       false,
       true,
       false,
       true},
      {"two characters count nowhere",
       {"07", "01", "", "", ""},
       false,
       false,
       false,
       false,
       false,
       false,
       false,
       false},
      {"three characters only UK",
       {"071", "", "", "", ""},
       true,
       false,
       false,
       false,
       false,
       false,
       false,
       false},
      {"Irish mobile",
       {"0861234567", "", "", "", ""},
       false,
       true,
       true,
       false,
       false,
       true,
       false,
       true},
      {"New Zealand mobile only",
       {"0211234567", "", "", "", ""},
       false,
       true,
       false,
       true,
       true,
       false,
       false,
       true},
      {"Australian mobile, New Zealand 029",
       {"0412345678", "0298765432", "", "", ""},
       false,
       true,
       false,
       true,
       true,
       true,
       true,
       true},
  };
  for (const Case& c : cases) {
    CallResultRecord r;
    for (int i = 0; i < 5; ++i) r.Telephone[i] = c.numbers[i];
    EXPECT_EQ(HasMobileUK(r), c.ukMobile) << c.what;
    EXPECT_EQ(HasLandlineUK(r), c.ukLandline) << c.what;
    EXPECT_EQ(HasMobileIreland(r), c.ieMobile) << c.what;
    EXPECT_EQ(HasLandlineIreland(r), c.ieLandline) << c.what;
    EXPECT_EQ(HasMobileNewZealand(r), c.nzMobile) << c.what;
    EXPECT_EQ(HasLandlineNewZealand(r), c.nzLandline) << c.what;
    EXPECT_EQ(HasMobileAustralia(r), c.auMobile) << c.what;
    EXPECT_EQ(HasLandlineAustralia(r), c.auLandline) << c.what;
  }
}

TEST(MakePhoneDescription, WritesOnlyCountedDescriptions) {
  struct Case {
    const char* what;
    int interfaceType;
    int counts[9];
    std::string desc[6];
  };
  const Case cases[] = {
      {"home, second mobile, second contact's work",
       0,
       {11, 0, 11, 0, 0, 0, 11, 0, 0},
       {"Mrs Smith Home", "old", "Mrs Smith Mobile", "old", "old", "Mr Jones Work"}},
      {"first contact's work wins",
       0,
       {0, 0, 0, 11, 11, 11, 11, 0, 0},
       {"old", "old", "old", "Mrs Smith Work", "Mrs Smith Work", "Mrs Smith Work"}},
      {"count 8 elsewhere",
       0,
       {0, 0, 0, 0, 0, 0, 0, 5, 5},
       {"old", "old", "old", "old", "old", "Mrs Smith"}},
      {"count 8 for interface 1",
       1,
       {0, 0, 0, 0, 0, 0, 0, 5, 5},
       {"old", "old", "old", "old", "old", "Mrs Smith Home"}},
      {"count 9 for interface 1",
       1,
       {0, 0, 0, 0, 0, 0, 0, 0, 5},
       {"old", "old", "old", "old", "old", "Mr Jones Home"}},
      {"count 9 elsewhere",
       0,
       {0, 0, 0, 0, 0, 0, 0, 0, 5},
       {"old", "old", "old", "old", "old", "Mr Jones"}},
  };
  for (const Case& c : cases) {
    std::string d[6] = {"old", "old", "old", "old", "old", "old"};
    CallRuleSettings s;
    s.InterfaceType = c.interfaceType;
    EXPECT_EQ(MakePhoneDescription(s, "Mrs Smith", "Mr Jones", c.counts[0], c.counts[1],
                                   c.counts[2], c.counts[3], c.counts[4], c.counts[5], c.counts[6],
                                   c.counts[7], c.counts[8], d[0], d[1], d[2], d[3], d[4], d[5]),
              0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i], c.desc[i]) << c.what << " desc" << i + 1;
  }
}

TEST(MakePhoneDescription, RemovesLeadingBlanks) {
  std::string d[6] = {"  kept", "", "", "", "", ""};
  MakePhoneDescription(CallRuleSettings(), "", "", 0, 1, 0, 0, 0, 0, 0, 0, 0, d[0], d[1], d[2],
                       d[3], d[4], d[5]);
  EXPECT_EQ(d[0], "kept");
  EXPECT_EQ(d[1], "Mobile");
}

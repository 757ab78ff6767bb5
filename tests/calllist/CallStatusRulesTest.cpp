#include <gtest/gtest.h>

#include "calllist/CallStatusRules.h"
#include "tests/calllist/FakeContactLookup.h"

using namespace calllist;

namespace {

struct Row {
  std::string status;
  std::string session = "AM";
  std::string phones[5];
  int blocks[5] = {0, 0, 0, 0, 0};
  std::string first = "Ann";
  std::string last = "Smith";
};

CallListRow MakeRow(const Row& r) {
  CallListRow row;
  row.RecID = "R1";
  row.Status = r.status;
  row.Session = r.session;
  row.ContactTitle = "Mrs";
  row.ContactFirstName = r.first;
  row.ContactLastName = r.last;
  row.Forename = "Tom";
  row.Surname = "Brown";
  for (int i = 0; i < 5; ++i) {
    PhoneSlot(row, i) = r.phones[i];
    BlockSlot(row, i) = r.blocks[i];
  }
  return row;
}

const std::string kMobile = "07700900123";

}  // namespace

TEST(CheckParentContacts, StatusByModeCountryAndSession) {
  struct Case {
    const char* what;
    int country, callMode, sendLateSMS;
    Row row;
    std::string status;
    std::string dayPhone;
  };
  const Case cases[] = {
      {"Ireland five digits", 0, 1, 0, {"", "AM", {"12345"}}, "Ready to Call", "12345"},
      {"UK five digits", 1, 1, 0, {"", "AM", {"12345"}}, "UNABLE to Call", "12345"},
      {"Ireland four digits", 0, 1, 0, {"", "AM", {"1234"}}, "UNABLE to Call", "1234"},
      {"UK eight digits", 1, 1, 0, {"", "AM", {"12345678"}}, "UNABLE to Call", "12345678"},
      {"UK nine digits", 1, 1, 0, {"", "AM", {"", "", "", "", "123456789"}}, "Ready to Call", ""},
      {"all blocked",
       1,
       1,
       0,
       {"", "AM", {kMobile, kMobile, kMobile, kMobile, kMobile}, {1, 2, 1, 1, -1}},
       "UNABLE to Call",
       kMobile},
      {"voice, one-character DayPhone", 1, 1, 0, {"", "AM", {"1"}}, "UNABLE to Call", "NONE"},
      {"voice/text, one-character DayPhone",
       1,
       2,
       0,
       {"", "AM", {"1"}},
       "UNABLE to Call/Text",
       "1"},
      {"text, one-character DayPhone", 1, 3, 0, {"", "AM", {"1"}}, "UNABLE to Text", "1"},
      {"voice/text, empty DayPhone", 1, 2, 0, {"", "AM", {""}}, "UNABLE to Call/Text", "NONE"},
      {"text, empty DayPhone", 1, 3, 0, {"", "AM", {""}}, "UNABLE to Text", "NONE"},
      {"voice, late under SendLateSMS",
       1,
       1,
       1,
       {"", "LATE PM", {kMobile}},
       "Ready to Text",
       kMobile},
      {"voice, late without number", 1, 1, 1, {"", "LATE AM", {""}}, "UNABLE to Text", "NONE"},
      {"voice, late without SendLateSMS",
       1,
       1,
       0,
       {"", "LATE PM", {kMobile}},
       "Ready to Call",
       kMobile},
      {"voice/text ignores late rule",
       1,
       2,
       1,
       {"", "LATE PM", {kMobile}},
       "Ready to Call/Text",
       kMobile},
      {"text mode", 1, 3, 0, {"", "AM", {kMobile}}, "Ready to Text", kMobile},
      {"unknown mode counts as text", 1, 7, 0, {"", "AM", {kMobile}}, "Ready to Text", kMobile},
      {"Ready recomputed",
       1,
       1,
       0,
       {"Ready to Call", "AM", {"", kMobile}, {0, 1}},
       "UNABLE to Call",
       "NONE"},
      {"UNABLE recomputed",
       1,
       1,
       0,
       {"UNABLE to find record", "AM", {kMobile}},
       "Ready to Call",
       kMobile},
      {"Obtaining recomputed",
       1,
       2,
       0,
       {"Obtaining parent details", "AM", {kMobile}},
       "Ready to Call/Text",
       kMobile},
      {"cancelled kept",
       1,
       1,
       0,
       {"Cancelled by user ", "AM", {kMobile}},
       "Cancelled by user ",
       kMobile},
      {"stopped kept", 1, 1, 0, {"Call Stopped", "AM", {""}}, "Call Stopped", ""},
      {"result kept", 1, 1, 0, {"Left Message ", "AM", {""}}, "Left Message ", ""},
      {"Readying is no Ready", 1, 1, 0, {"Ready", "AM", {kMobile}}, "Ready", kMobile},
      {"lower-case ready kept",
       1,
       1,
       0,
       {"ready to Call", "AM", {kMobile}},
       "ready to Call",
       kMobile},
  };
  for (const Case& c : cases) {
    CallRuleSettings s;
    s.Country = c.country;
    s.CallMode = c.callMode;
    s.SendLateSMS = c.sendLateSMS;
    FakeContactLookup lookup;
    CallListRow row = MakeRow(c.row);
    const std::string reason = CheckParentContacts(row, s, lookup);
    EXPECT_EQ(row.Status, c.status) << c.what;
    EXPECT_EQ(row.DayPhone, c.dayPhone) << c.what;
    EXPECT_EQ(reason.empty(), c.status.rfind("UNABLE", 0) != 0) << c.what << ": " << reason;
    EXPECT_EQ(lookup.dbBusyReads, 0) << c.what << ": the lock is read only without a last name";
  }
}

TEST(CheckParentContacts, NameCheck) {
  struct Case {
    const char* what;
    int callMode;
    int sendLateSMS;
    int dbBusy;
    Row row;
    std::string status;
    std::string title, first, last;
  };
  const Case cases[] = {
      {"no last name while uploading",
       1,
       0,
       1,
       {"", "AM", {kMobile}, {}, "Ann", ""},
       "Obtaining parent details",
       "Mrs",
       "Ann",
       ""},
      {"no last name",
       1,
       0,
       0,
       {"", "AM", {kMobile}, {}, "Ann", ""},
       "UNABLE to find record",
       "Mrs",
       "Ann",
       ""},
      {"one-character last name",
       1,
       0,
       0,
       {"", "AM", {kMobile}, {}, "Ann", "S"},
       "UNABLE to find record",
       "Mrs",
       "Ann",
       "S"},
      {"no names, voice",
       1,
       0,
       0,
       {"", "AM", {kMobile}, {}, "", ""},
       "Ready to Call",
       " ",
       "The parents of Tom",
       "Brown"},
      {"no names, text mode",
       3,
       0,
       0,
       {"", "AM", {kMobile}, {}, "", ""},
       "Ready to Call",
       " ",
       "The parents of Tom",
       "Brown"},
      {"no names, late under SendLateSMS",
       1,
       1,
       0,
       {"", "LATE AM", {kMobile}, {}, "", ""},
       "Ready to Call",
       " ",
       "The parents of Tom",
       "Brown"},
      {"no names, voice/text",
       2,
       0,
       0,
       {"", "AM", {kMobile}, {}, "", ""},
       "Ready to Call/Text",
       " ",
       "The parents of Tom",
       "Brown"},
      {"no names, no number",
       1,
       0,
       0,
       {"", "AM", {""}, {}, "", ""},
       "UNABLE to find record",
       "Mrs",
       "",
       ""},
      {"no names while uploading",
       1,
       0,
       1,
       {"", "AM", {kMobile}, {}, "", ""},
       "Obtaining parent details",
       "Mrs",
       "",
       ""},
      // A cancelled, stopped or called row keeps its status and its contact.
      {"cancelled without names",
       1,
       0,
       0,
       {"Cancelled by user ", "AM", {kMobile}, {}, "", ""},
       "Cancelled by user ",
       "Mrs",
       "",
       ""},
      {"result without last name",
       1,
       0,
       1,
       {"Aware ", "AM", {kMobile}, {}, "Ann", ""},
       "Aware ",
       "Mrs",
       "Ann",
       ""},
  };
  for (const Case& c : cases) {
    CallRuleSettings s;
    s.Country = 1;
    s.CallMode = c.callMode;
    s.SendLateSMS = c.sendLateSMS;
    FakeContactLookup lookup;
    lookup.dbBusy = c.dbBusy;
    CallListRow row = MakeRow(c.row);
    CheckParentContacts(row, s, lookup);
    EXPECT_EQ(row.Status, c.status) << c.what;
    EXPECT_EQ(row.ContactTitle, c.title) << c.what;
    EXPECT_EQ(row.ContactFirstName, c.first) << c.what;
    EXPECT_EQ(row.ContactLastName, c.last) << c.what;
  }
}

TEST(CheckParentContacts, ParentsOfLongForenameFitsTheColumn) {
  CallRuleSettings s;
  s.Country = 1;
  FakeContactLookup lookup;
  Row r{"", "AM", {kMobile}, {}, "", ""};
  CallListRow row = MakeRow(r);
  row.Forename = std::string(40, 'x');
  CheckParentContacts(row, s, lookup);
  EXPECT_EQ(row.ContactFirstName, "The parents of " + std::string(35, 'x'));
}

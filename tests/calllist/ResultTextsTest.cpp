/*
 * Table-driven checks of two functions that turn result codes into wording. The status table
 * covers the outcome of the call itself, its place in the queue, and the text message outcome that
 * is joined to it or replaces it; a smaller table covers the parent's response. Each status row is
 * copied into fresh settings and a fresh record, so rows do not influence one another. Comparisons
 * are exact, down to trailing blanks and the spacing around a slash.
 */
#include <gtest/gtest.h>

#include "calllist/ResultTexts.h"

using namespace calllist;

namespace {

// Under Country 1 these two steer the queue wording: in CallMode 2 the mobile alone gives "Txt
// queuing ", the landline alone "Call queuing ", and both together "Call/txt queuing ".
const std::string kMobile = "07700900123";
const std::string kLandline = "01632960001";

}  // namespace

TEST(GetCallStatusText, FromTheServiceCodes) {
  // Rows are filled by position, so a new member has to go in at the same place in each row. Where
  // a row gives one number, numbers[1] is an empty string.
  struct Case {
    const char* what;
    int callMode;
    int country;
    int sendLateSMS;
    std::string numbers[2];
    int tries;
    std::string session;
    std::string action1;
    int sentIt;
    bool today;
    std::string txtSent;
    std::string expected;
  };
  // Precedence shows in related rows. Action "1" gives Unaware even with sentIt 3, which with an
  // empty action gives the cancelled text. Text code "2" turns Left Message into Aware but "02"
  // does not, so the code is matched as text. With a landline the text outcome is appended, as in
  // "Aware /Txt blocked"; with only a mobile it stands alone as "Txt blocked".
  const Case cases[] = {
      {"unaware wins over cancelled", 1, 1, 0, {kLandline}, 0, "AM", "1", 3, true, "0", "Unaware "},
      {"aware", 1, 1, 0, {kLandline}, 0, "AM", "2", 0, true, "0", "Aware "},
      {"left message", 1, 1, 0, {kLandline}, 0, "AM", "3", 0, true, "0", "Left Message "},
      {"late message", 1, 1, 0, {kLandline}, 0, "AM", "5", 0, true, "0", "Late message "},
      {"stopped", 1, 1, 0, {kLandline}, 0, "AM", "9", 0, true, "0", "Call Stopped "},
      {"text reply makes aware", 1, 1, 0, {kLandline}, 0, "AM", "3", 0, true, "2", "Aware"},
      {"02 is not the text 2", 1, 1, 0, {kLandline}, 0, "AM", "3", 0, true, "02", "Left Message "},
      {"unable voice", 1, 1, 0, {kLandline}, 0, "AM", "0", 2, true, "0", "UNABLE to call "},
      {"unable voice/text", 2, 1, 0, {kLandline}, 0, "AM", "", 2, true, "0", "UNABLE to call/txt "},
      {"unable text", 3, 1, 0, {kLandline}, 0, "AM", "", 2, true, "0", "UNABLE to txt"},
      {"cancelled", 1, 1, 0, {kLandline}, 0, "AM", "", 3, true, "0", "Cancelled by user "},
      {"not found", 1, 1, 0, {kLandline}, 0, "AM", "", 4, true, "0", "UNABLE to find record "},
      {"voice queuing", 1, 1, 0, {kLandline}, 0, "AM", "", 1, true, "0", "Call queuing "},
      {"voice late text queuing", 1, 1, 1, {kLandline}, 0, "LATE AM", "", 1, true, "0", "Txt queuing "},
      {"voice late tried", 1, 1, 1, {kLandline}, 1, "LATE AM", "", 1, true, "0", "Called, no response yet "},
      {"voice/text mobile only", 2, 1, 0, {kMobile}, 0, "AM", "", 1, true, "0", "Txt queuing "},
      {"voice/text both", 2, 1, 0, {kLandline, kMobile}, 0, "AM", "", 1, true, "0", "Call/txt queuing "},
      {"voice/text both tried", 2, 1, 0, {kLandline, kMobile}, 2, "AM", "", 1, true, "0", "Called, no response yet/txt queuing "},
      {"voice/text landline", 2, 1, 0, {kLandline}, 0, "AM", "", 1, true, "0", "Call queuing "},
      {"voice/text landline tried", 2, 1, 0, {kLandline}, 1, "AM", "", 1, true, "0", "Called, no response yet"},
      {"text queuing", 3, 1, 0, {kLandline}, 0, "AM", "", 1, true, "0", "Txt queuing "},
      {"old voice", 1, 1, 0, {kMobile}, 0, "AM", "", 1, false, "0", "Unobtainable "},
      {"old voice/text no landline", 2, 1, 0, {kMobile}, 0, "AM", "", 1, false, "0", "Txt not sent"},
      {"old voice/text text sent", 2, 1, 0, {kMobile}, 0, "AM", "", 1, false, "1", "Txt sent"},
      {"old landline text failed", 2, 1, 0, {kLandline}, 0, "AM", "", 1, false, "4", "Unobtainable /Txt failed"},
      {"old no landline delivered", 2, 1, 0, {kMobile}, 0, "AM", "", 1, false, "3", "Txt delivered"},
      {"pending with landline", 1, 1, 0, {kLandline}, 0, "AM", "1", 0, true, "5", "Unaware /Txt failed (8hrs pending)"},
      {"pending without landline", 1, 1, 0, {kMobile}, 0, "AM", "1", 0, true, "5", "Txt failed  (8hrs pending)"},
      {"blocked with landline", 1, 1, 0, {kLandline}, 0, "AM", "2", 0, true, "6", "Aware /Txt blocked"},
      {"blocked without landline", 1, 1, 0, {kMobile}, 0, "AM", "2", 0, true, "6", "Txt blocked"},
      {"failed without landline", 1, 1, 0, {kMobile}, 0, "AM", "2", 0, true, "4", "Txt failed"},
      {"stopped delivered today", 1, 1, 0, {kLandline}, 0, "AM", "9", 0, true, "3", "Call queuing/Txt delivered"},
      {"stopped delivered tried", 1, 1, 0, {kLandline}, 1, "AM", "9", 0, true, "3", "Called, no response yet/Txt delivered"},
      {"stopped delivered old", 1, 1, 0, {kLandline}, 1, "AM", "9", 0, false, "3", "Txt delivered"},
      {"text queuing delivered", 3, 1, 0, {kMobile}, 0, "AM", "", 1, true, "3", "Txt delivered"},
      {"unaware delivered", 1, 1, 0, {kLandline}, 0, "AM", "1", 0, true, "3", "Unaware / Txt delivered"},
      {"other text code changes nothing", 1, 1, 0, {kLandline}, 0, "AM", "1", 0, true, "7", "Unaware "},
      {"Irish mobile counts by Ireland tests", 2, 0, 0, {"0861234567"}, 0, "AM", "", 1, true, "0", "Txt queuing "},
      {"same number under UK tests", 2, 1, 0, {"0861234567"}, 0, "AM", "", 1, true, "0", "Call queuing "},
      {"New Zealand mobile", 2, 2, 0, {"0211234567"}, 0, "AM", "", 1, true, "0", "Txt queuing "},
      {"Australian mobile", 2, 3, 0, {"0412345678"}, 0, "AM", "", 1, true, "0", "Txt queuing "},
  };
  for (const Case& c : cases) {
    CallRuleSettings s;
    s.CallMode = c.callMode;
    s.Country = c.country;
    s.SendLateSMS = c.sendLateSMS;
    CallResultRecord record;
    // The first two phone slots are set; the others keep their defaults.
    record.Telephone[0] = c.numbers[0];
    record.Telephone[1] = c.numbers[1];
    record.Tries = c.tries;
    record.Session = c.session;
    // A non-fatal check, so one wrong text does not hide the remaining rows.
    EXPECT_EQ(GetCallStatusText(s, record, c.action1, c.sentIt, c.today, c.txtSent), c.expected)
        << c.what;
  }
}

TEST(GetResponseText, FromTheParentsAction) {
  struct Case {
    std::string action2, txtSent, expected;
  };
  // Here "02" does count as a text reply, unlike in the status table. A reply is appended to a
  // known action, "1" with "2" giving "Voice message /Txt reply", but replaces "none", so "7" with
  // "2" gives just "Txt reply". Text code "3" adds nothing, and "x1" is not read as 1.
  const Case cases[] = {
      {"1", "0", "Voice message "},         {"2", "0", "Connected to sch "},
      {"3", "", "Answer mach "},            {"4", "0", "Not connected to sch "},
      {"5", "0", "Acknowledged "},          {"7", "0", "none"},
      {"", "0", "none"},                    {"x1", "0", "none"},
      {"7", "2", "Txt reply"},              {"1", "2", "Voice message /Txt reply"},
      {"5", "02", "Acknowledged /Txt reply"}, {"3", "3", "Answer mach "},
  };
  for (const Case& c : cases) {
    // Both inputs go into the failure message because these rows carry no name.
    EXPECT_EQ(GetResponseText(c.action2, c.txtSent), c.expected) << c.action2 << "/" << c.txtSent;
  }
}

// Why a row says "UNABLE", worked out again from its contact and numbers: also after the
// service's result text replaced the status the list first gave.
#include <gtest/gtest.h>

#include "calllist/UnableReason.h"

namespace {

using calllist::CallListRow;

TEST(UnableReason, SaysWhatStopsTheCall) {
  struct Case {
    const char* name;
    const char* status;
    const char* contact;
    const char* phone;
    int block;
    const char* says;  // a part of the reason; "" for none
  } cases[] = {
      {"no contact in the MIS", "UNABLE to find record ", "", "", 0, "No parent contact"},
      {"the service's text after it", "UNABLE to call/txt ", "", "", 0, "No parent contact"},
      {"only a blocked number", "UNABLE to Call/Text", "Parent", "07700900001", 1,
       "shorter than 9 digits or blocked"},
      {"a number too short", "UNABLE to call/txt ", "Parent", "0770", 0, "None of the parents"},
      {"a usable number the service could not reach", "UNABLE to call/txt ", "Parent",
       "07700900001", 0, "service could not call or text"},
      {"a row that can be called", "Ready to Call/Text", "Parent", "07700900001", 0, ""},
      {"a result", "Aware ", "", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallListRow row;
    row.RecID = "P1";
    row.Status = c.status;
    row.Session = "AM";
    row.ContactFirstName = *c.contact ? "Ann" : "";
    row.ContactLastName = c.contact;
    row.DayPhone = c.phone;
    row.Block1 = c.block;
    calllist::CallRuleSettings settings;
    settings.CallMode = 2;
    settings.Country = 1;
    const std::string why = calllist::UnableReason(row, settings);
    if (*c.says == 0)
      EXPECT_EQ("", why);
    else
      EXPECT_NE(std::string::npos, why.find(c.says)) << why;
  }
}

}  // namespace

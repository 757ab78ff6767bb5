/*
 * Checks that a reason is trimmed, gains the tag-free text in brackets when that text has more
 * than one character, and is cut to 200 characters, and that form values are percent-encoded.
 */
#include <gtest/gtest.h>

#include "server/AmendedReport.h"

TEST(AmendedReportTest, ResponseValues) {
  struct Case {
    std::string reason, text, value;
  };
  const std::string long250(250, 'r');
  // These are 201 characters. The first 199 already end in "]", so no second one is expected,
  // whereas 199 plain letters gain one.
  const std::string bracket198 = std::string(198, 'r') + "]" + "xx";
  const Case cases[] = {
      {"Ill", "[Back at 10]", "Ill [Back at 10]"},
      {"Ill  ", "<i>Unwell</i>", "Ill [Unwell]"},
      {"Ill", "x", "Ill"},
      {"Ill", "a > b", "Ill [a > b]"},
      {"Ill", "<only a tag>", "Ill"},
      {"Ill", "<b>x</b>", "Ill"},
      {long250, "", std::string(199, 'r') + "]"},
      {bracket198, "", std::string(198, 'r') + "]"},
      {"Ill\t\n ", "", "Ill"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value, amended::ResponseValue(c.reason, c.text)) << c.reason << "|" << c.text;
  EXPECT_EQ("DateExpected=no%20date&Response=Ill%20%26%20away%20%2B1&CallID=812&LanguageID=-1",
            amended::FormBody("no date", "Ill & away +1", 812, -1));
}

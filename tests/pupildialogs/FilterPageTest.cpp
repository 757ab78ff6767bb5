/*
 * Drives the filter page through the handlers a user's clicks would reach, then compares its two
 * lists and the rows of the Filter table with expected text. Choosing a filter type refills the
 * available and filtered lists, and adding or removing takes positions in those lists. The page
 * works on the fixture's document, so lists, table, prompts and day log can be checked against
 * each other. The last test calls the counting and logging methods without opening the page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pupildialogs/FilterPage.h"
#include "tests/calllist_db/CallListFixture.h"

namespace {

class FilterPageTest : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the insert would still run.
    if (HasFatalFailure()) return;
    // R4 is the odd one: its Yr_Reg is 7C but its Reg is plain 7, the same text as its year.
    Exec(
        "INSERT INTO Temp2 (RecID, Surname, Forename, Yr_Reg, Yr, Reg, House) VALUES"
        " ('R1', 'Adams', 'Amy', '7A', '7', '7A', 'Red'),"
        " ('R2', 'Baker', 'Ben', '7B', '7', '7B', 'St John''s'),"
        " ('R3', 'Cole', 'Cy', '8A', '8', '8A', 'Red'),"
        " ('R4', 'Dunn', 'Di', '7C', '7', '7', 'Red')");
    page.SetDocument(&Doc());
  }
  // Insertion order shows which row was written first. ID gives the kind: 0 reg group, 1 year, 2
  // house, 3 pupil.
  std::string Rows() { return Dump("SELECT ID, FilterData, WSID FROM Filter ORDER BY rowid"); }
  static std::string Texts(const std::vector<CFilterClassIDPage::Row>& rows) {
    std::string out;
    for (const auto& r : rows) out += (out.empty() ? "" : ",") + r.classText;
    return out;
  }
  // Handlers take positions, and these shift as entries move between lists, so look the text up
  // afresh before each call.
  int Index(const std::vector<CFilterClassIDPage::Row>& rows, const std::string& text) {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].classText == text) return static_cast<int>(i);
    ADD_FAILURE() << text << " not in " << Texts(rows);
    return -1;
  }

  CFilterClassIDPage page;
};

TEST_F(FilterPageTest, YearInCombinedModeFiltersItsGroupsThenItself) {
  Doc().Filtersetup = 0;
  page.OnInitDialog();
  EXPECT_EQ("7,8", Texts(page.m_Available));
  page.OnAddToFilter({Index(page.m_Available, "7")});
  // Year 7 covers R1, R2 and R4, whose Yr_Reg values give three group rows ahead of the year's
  // own.
  EXPECT_EQ("0|7A|3\n0|7B|3\n0|7C|3\n1|7|3\n", Rows());
  EXPECT_EQ("8", Texts(page.m_Available));
  page.OnSelChangeFilterType(CFilterClassIDPage::kRegGroup);
  EXPECT_EQ("7A,7B,7C", Texts(page.m_Filtered));
  EXPECT_EQ("8A", Texts(page.m_Available));
  // Removing the year takes its groups with it, in either mode.
  page.OnSelChangeFilterType(CFilterClassIDPage::kYearGroup);
  page.OnRemoveFilter({Index(page.m_Filtered, "7")});
  EXPECT_EQ("", Rows());
  // The returned year joins the end of the list, which is not sorted again.
  EXPECT_EQ("8,7", Texts(page.m_Available));
}

TEST_F(FilterPageTest, RemovingOneKindLeavesTheSameNameOfAnotherKind) {
  Doc().Filtersetup = 1;
  // Both rows hold the text 7, so a delete matching FilterData alone would take the year too.
  Exec("INSERT INTO Filter (ID, FilterData, WSID) VALUES (1, '7', 3), (0, '7', 3)");
  page.OnInitDialog();
  page.OnSelChangeFilterType(CFilterClassIDPage::kRegGroup);
  page.OnRemoveFilter({Index(page.m_Filtered, "7")});
  EXPECT_EQ("1|7|3\n", Rows());
}

TEST_F(FilterPageTest, HouseWithAnApostropheGoesAndComesBack) {
  page.OnInitDialog();
  page.OnSelChangeFilterType(CFilterClassIDPage::kHouse);
  EXPECT_EQ("Red,St John's", Texts(page.m_Available));
  page.OnAddToFilter({Index(page.m_Available, "St John's")});
  EXPECT_EQ("2|St John's|3\n", Rows());
  page.OnSelChangeFilterType(CFilterClassIDPage::kHouse);
  EXPECT_EQ("St John's", Texts(page.m_Filtered));
  page.OnRemoveFilter({0});
  EXPECT_EQ("", Rows());
  EXPECT_NE(std::string::npos, DayLog().find("House deleted: St John's"));
}

TEST_F(FilterPageTest, PupilViewConfirmsThePupilAndRemovesByRecID) {
  page.OnInitDialog();
  page.OnSelChangeFilterType(CFilterClassIDPage::kIndividual);
  EXPECT_TRUE(page.m_bPupilView);
  page.OnAddToFilter({});
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ("Please enter a surname to filter out", Prompter().Calls()[0].text);
  page.m_strSurname = "ADA*";
  // The answer must be queued first, because the confirmation opens inside OnAddToFilter. Selected
  // 0 picks the first row offered.
  Prompter().PushFields({{"Selected", "0"}});
  page.OnAddToFilter({});
  EXPECT_EQ("Amy\tAdams\t7A\tR1\n", Prompter().Calls()[1].fields.at("Rows"));
  EXPECT_EQ("3|R1|Amy|Adams|7A|3\n",
            Dump("SELECT ID, FilterData, Forename, Surname, ClassID, WSID FROM Filter"));
  page.OnSelChangeFilterType(CFilterClassIDPage::kIndividual);
  ASSERT_EQ(1u, page.m_Filtered.size());
  EXPECT_EQ("Adams", page.m_Filtered[0].surname);
  page.OnRemoveFilter({0});
  EXPECT_EQ("", Rows());
  // Nothing chosen in a group view: the message, and nothing written.
  page.OnSelChangeFilterType(CFilterClassIDPage::kHouse);
  page.OnAddToFilter({});
  EXPECT_EQ("Please select a year / reg group to filter out", Prompter().Calls().back().text);
}

TEST_F(FilterPageTest, CountAndLogCoverEveryWorkstation) {
  EXPECT_EQ(0, page.CountFilters(&Doc()));
  // Workstation 4 goes in first, so finding 3 ahead of it in the log shows ordering by WSID, not
  // by insertion.
  Exec(
      "INSERT INTO Filter (ID, FilterData, Forename, Surname, ClassID, WSID, House) VALUES "
      "(3, 'R1', 'Amy', 'Adams', '7A', 4, NULL), (0, '7A', NULL, NULL, NULL, 3, NULL)");
  EXPECT_EQ(2, page.CountFilters(&Doc()));
  page.LogFilters(&Doc());
  const std::string log = DayLog();
  EXPECT_NE(std::string::npos,
            log.find("WSID:3 ID:0\t FilterData:7A\t Forename:\t Surname: \t ClassID: \t House: "));
  EXPECT_NE(std::string::npos, log.find("WSID:4 ID:3\t FilterData:R1\t Forename:Amy"));
  EXPECT_LT(log.find("WSID:3"), log.find("WSID:4"));
  EXPECT_NE(std::string::npos, log.find("End of filters"));
  // The start-up's binding: one workstation's filters choose the combined style.
  Doc().ConnectPupilDialogServices();
  EXPECT_EQ(2, Doc().m_StartupHooks.CountFilters());
}

}  // namespace

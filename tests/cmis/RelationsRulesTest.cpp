// The relationship dialog's rules over CMISRelations, without a display.
#include <gtest/gtest.h>

#include "cmis/RelationsRules.h"
#include "tests/cmis/CmisDb.h"

namespace {

// Seven unselected rows, one with a blank code, and one selected row, PAM; the positions used
// below follow this insert order.
class RelationsRulesTest : public CmisDb {
 protected:
  void SetUp() override {
    CmisDb::SetUp();
    if (HasFatalFailure()) return;
    Exec(
        "INSERT INTO CMISRelations VALUES ('A1','Aunt',0), ('B2','Brother',0), ('   ','Blank',0),"
        " ('C3','Carer',0), ('D4','Dad',0), ('E5','Other',0), ('F6','Foster',0),"
        " ('PAM','Mother',1);");
  }
  std::vector<std::string> Codes(const std::vector<RelationRow>& rows) {
    std::vector<std::string> codes;
    for (const RelationRow& r : rows) codes.push_back(r.Code);
    return codes;
  }
  // Counts messages that start with the text, over the whole test, since the prompter is not
  // reset.
  int Shown(const std::string& text) {
    int n = 0;
    for (const auto& call : Prompter().Calls())
      if (call.text.rfind(text, 0) == 0) ++n;
    return n;
  }
};

TEST_F(RelationsRulesTest, AddAndRemoveMoveRowsAndWriteTheChoice) {
  CRelationsRules rules(&Doc());
  rules.Load();
  ASSERT_EQ(7u, rules.m_Available.size());
  EXPECT_EQ(std::vector<std::string>{"PAM"}, Codes(rules.m_Used));

  EXPECT_FALSE(rules.Add({}));
  EXPECT_EQ(1, Shown("Please select a Relationship(s) to add to Used List"));

  // Positions 1, 4 and 6 (B2, D4, F6) and the blank row at 2, which stays.
  EXPECT_TRUE(rules.Add({1, 4, 6, 2}));
  EXPECT_EQ((std::vector<std::string>{"A1", "   ", "C3", "E5"}), Codes(rules.m_Available));
  // Rows are moved from the highest position down, so removing one does not shift those still to
  // come: F6 at 6, then D4 at 4, then B2 at 1. The log order below confirms it.
  EXPECT_EQ((std::vector<std::string>{"PAM", "F6", "D4", "B2"}), Codes(rules.m_Used));
  const std::string log = DayLog();
  EXPECT_LT(log.find("F6, Foster Added to Used List"), log.find("D4, Dad Added to Used List"));
  EXPECT_LT(log.find("D4, Dad Added to Used List"), log.find("B2, Brother Added to Used List"));
  EXPECT_EQ("B2|1\nD4|1\nF6|1\nPAM|1\n",
            Local("SELECT RelCode, Selected FROM CMISRelations WHERE Selected <> 0 ORDER BY 1"));

  // A code the used list already shows is not listed twice.
  rules.m_Available.push_back({"PAM", "Mother again"});
  // Four rows were left, so the pushed duplicate sits at position 4. Add still returns true, but
  // the used list stays at four.
  EXPECT_TRUE(rules.Add({4}));
  EXPECT_EQ(4u, rules.m_Used.size());

  EXPECT_TRUE(rules.Remove({0}));
  EXPECT_TRUE(Logged("PAM, Mother Removed from Used List"));
  EXPECT_EQ("0", Local("SELECT Selected FROM CMISRelations WHERE RelCode = 'PAM'").substr(0, 1));
}

TEST_F(RelationsRulesTest, OkWarnsWithoutUsedRelationshipsAndDeleteAllAsks) {
  CRelationsRules rules(&Doc());
  rules.Load();
  // PAM was the only used row; moving it back gives the 8 available and 0 selected in the log
  // line.
  rules.Remove({0});
  rules.OnOK();
  EXPECT_EQ(1, Shown("WARNING : No relationships selected"));
  EXPECT_TRUE(Logged("Availabe relationships: 8 Selected: 0\r\n"));

  // The answer must be queued before DeleteAll asks; No leaves all 8 rows in place.
  Prompter().Push(IDNO);
  rules.DeleteAll();
  EXPECT_TRUE(Logged("Delete relationships button pressed, but user didnt confirm delete"));
  EXPECT_EQ("8\n", Local("SELECT COUNT(*) FROM CMISRelations"));

  // With rows on the call list the change waits for tomorrow.
  Doc().m_nListedPupils = 3;
  // Two Yes answers are queued for this call, where the refusal above needed only one.
  Prompter().Push(IDYES);
  Prompter().Push(IDYES);
  rules.DeleteAll();
  EXPECT_EQ("0\n", Local("SELECT COUNT(*) FROM CMISRelations"));
  EXPECT_TRUE(rules.m_Available.empty());
  EXPECT_EQ(1, Shown("Relationships are deleted, setting will take effect from tomorrow"));
  // The full stop and blank tell the immediate message from the one about tomorrow, which has a
  // comma there.
  EXPECT_EQ(0, Shown("Relationships are deleted. "));
}

}  // namespace

#include "core/MainFrameModel.h"
#include "tests/core_db/DbFixture.h"

namespace {

class ViewModeTest : public DbTest {};

// View, Current Report: the report kind follows the first ReportWizard row's count.
TEST_F(ViewModeTest, CurrentReportReadsTheReportTable) {
  struct Case {
    const char* rows;  // CountResponses of the rows, "" for none
    int mode;
  } cases[] = {
      {"", kModeAbsenceReport},
      {"11", kModePersistentReport},
      {"3,11", kModePhoneCheck},
      {"0", kModeAbsenceReport},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Exec("DELETE FROM ReportWizard"));
    std::string values = c.rows;
    int n = 0;
    for (size_t at = 0; !values.empty() && at != std::string::npos; ++n) {
      const size_t comma = values.find(',', at);
      const std::string count = values.substr(at, comma == std::string::npos ? comma : comma - at);
      ASSERT_TRUE(Exec("INSERT INTO ReportWizard (RecID, CountResponses) VALUES ('r" +
                       std::to_string(n) + "', " + count + ")"));
      at = comma == std::string::npos ? comma : comma + 1;
    }
    OpenAll();
    const auto probe = ProbeCurrentReport(Doc());
    EXPECT_EQ(c.mode, DisplayModeForViewIndex(2, probe.first, probe.second)) << c.rows;
    Doc().CloseDatabase();
  }
  // A table that cannot be read gives the absence report.
  Doc().GetReportWizardTable().m_hr = E_FAIL;
  const auto probe = ProbeCurrentReport(Doc());
  EXPECT_TRUE(probe.first);
}

}  // namespace

// DetailRewrite.INI is the school's own file: whatever it holds, only the listed column
// names may reach the SQL text, and the values travel as parameters.
#include "calllist/DetailRewriteRules.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

class CheckingUpdater : public calllist::RewriteUpdater {
 public:
  explicit CheckingUpdater(bool succeed) : m_succeed(succeed) {}
  bool RunUpdate(const calllist::RewriteStatement& st) override {
    FUZZ_CHECK(st.Valid, "an invalid statement was run");
    FUZZ_CHECK(st.Params.size() == 3, st.Sql);
    const std::string table = st.Sql.compare(0, 14, "UPDATE [Temp2]") == 0 ? "Temp2" : "CurrentDay";
    const calllist::RewriteTable kind =
        table == "Temp2" ? calllist::RewriteTable::Temp2 : calllist::RewriteTable::CurrentDay;
    const size_t open = st.Sql.find("SET [");
    FUZZ_CHECK(open != std::string::npos, st.Sql);
    const size_t close = st.Sql.find(']', open + 5);
    const std::string column = st.Sql.substr(open + 5, close - open - 5);
    FUZZ_CHECK(calllist::AllowedRewriteColumn(kind, column) == column, "column " + column);
    const std::string want = "UPDATE [" + table + "] SET [" + column +
                             "] = ? WHERE [RecID] = ? AND [" + column + "] = ?";
    FUZZ_CHECK(st.Sql == want, st.Sql);
    ++runs;
    return m_succeed;
  }
  size_t runs = 0;

 private:
  bool m_succeed;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // first byte: whether updates succeed; the rest: the file
  std::string text(reinterpret_cast<const char*>(data), size);
  const bool succeed = (fuzz::TakeByte(text) & 1) != 0;
  CheckingUpdater updater(succeed);
  calllist::RuleLog log;
  calllist::DetailRewriteTable table;
  calllist::ReadLDetailRewriteINI(true, text, table, updater, log);
  calllist::ApplyDetailRewriteRules(table, updater, log);
  for (const auto& rule : table) FUZZ_CHECK(rule.Kind.find(',') == std::string::npos, rule.Kind);
  return 0;
}

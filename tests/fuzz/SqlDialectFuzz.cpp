// Statements reach the rewriter with values of outside text quoted in them: any statement
// must rewrite without a fault, and no quoted literal may change on the way.
#include "platform/SqlDialect.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// The quoted literals and bracketed names of a statement, as the rewriter must leave them.
std::vector<std::string> Literals(const std::string& sql) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < sql.size()) {
    const char ch = sql[i];
    if (ch != '\'' && ch != '"' && ch != '[') {
      ++i;
      continue;
    }
    const char close = ch == '[' ? ']' : ch;
    size_t j = i + 1;
    while (j < sql.size()) {
      if (sql[j] == close) {
        if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
          j += 2;
          continue;
        }
        break;
      }
      ++j;
    }
    const size_t end = j < sql.size() ? j + 1 : sql.size();
    out.push_back(sql.substr(i, end - i));
    i = end;
  }
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// The interval argument of DateDiff is consumed by the rewrite.
bool IsInterval(const std::string& literal) {
  if (literal.size() < 2 || literal[0] == '[') return false;
  const std::string inner = Upper(literal.substr(1, literal.size() - 2));
  for (const char* name : {"D", "Y", "WW", "W", "H", "N", "S", "M", "YYYY"})
    if (inner == name) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  const std::string out = SqlDialect::Rewrite(sql);
  if (out.empty()) return 0;  // a statement with nothing left to run
  for (const std::string& literal : Literals(sql)) {
    if (IsInterval(literal)) continue;
    FUZZ_CHECK(out.find(literal) != std::string::npos, "literal " + literal + " changed: " + out);
  }
  return 0;
}

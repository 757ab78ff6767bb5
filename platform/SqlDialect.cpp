#include "platform/SqlDialect.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <vector>

namespace {

const std::regex::flag_type kFlags = std::regex::ECMAScript | std::regex::icase;

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  return s;
}

// Quoted texts and bracketed names are swapped for \x01n\x02 while the rewrites run.
struct Masked {
  std::string text;
  std::vector<std::string> pieces;
};

Masked Mask(const std::string& sql) {
  Masked m;
  size_t i = 0;
  while (i < sql.size()) {
    char ch = sql[i];
    if (ch == '\x01' || ch == '\x02') {
      // A byte that looks like a marker is set aside too, so that it cannot be taken for one.
      m.text += '\x01' + std::to_string(m.pieces.size()) + '\x02';
      m.pieces.push_back(std::string(1, ch));
      ++i;
    } else if (ch == '\'' || ch == '"' || ch == '[') {
      char close = ch == '[' ? ']' : ch;
      size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == close) {
          if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
            j += 2;  // doubled quote inside the literal
            continue;
          }
          break;
        }
        ++j;
      }
      size_t end = j < sql.size() ? j + 1 : sql.size();
      m.text += '\x01' + std::to_string(m.pieces.size()) + '\x02';
      m.pieces.push_back(sql.substr(i, end - i));
      i = end;
    } else {
      m.text += ch;
      ++i;
    }
  }
  return m;
}

std::string Unmask(const std::string& text, const std::vector<std::string>& pieces) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x01') {
      size_t end = text.find('\x02', i);
      size_t index = std::stoul(text.substr(i + 1, end - i - 1));
      out += pieces[index];
      i = end;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool IsIdentChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }

bool IsSpace(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

// "SELECT [DISTINCT] TOP n rest", read word by word from the upper-case text: the length of
// the part before TOP, the number, and where the rest begins. False for any other form.
bool FindTop(const std::string& upper, size_t* headEnd, std::string* limit, size_t* restAt) {
  size_t i = 0;
  const auto spaces = [&] {
    const size_t from = i;
    while (i < upper.size() && IsSpace(upper[i])) ++i;
    return i > from;
  };
  const auto word = [&](const char* w) {
    const size_t n = std::char_traits<char>::length(w);
    if (upper.compare(i, n, w) != 0) return false;
    i += n;
    return true;
  };
  spaces();
  if (!word("SELECT") || !spaces()) return false;
  const size_t afterSelect = i;
  if (!(word("DISTINCT") && spaces())) i = afterSelect;
  *headEnd = i;
  if (!word("TOP") || !spaces()) return false;
  const size_t digits = i;
  while (i < upper.size() && std::isdigit(static_cast<unsigned char>(upper[i]))) ++i;
  if (i == digits) return false;
  *limit = upper.substr(digits, i - digits);
  if (!spaces()) return false;
  *restAt = i;
  return true;
}

// True when `second` follows `first` as whole words with only blanks between: a cheap
// test that tells whether a rewrite's pattern can match before the pattern runs.
bool HasWordPair(const std::string& upper, const char* first, const char* second) {
  const std::string a(first), b(second);
  for (size_t at = upper.find(b); at != std::string::npos; at = upper.find(b, at + 1)) {
    if (at + b.size() < upper.size() && IsIdentChar(upper[at + b.size()])) continue;
    size_t end = at;
    while (end > 0 && std::isspace(static_cast<unsigned char>(upper[end - 1]))) --end;
    if (end == at || end < a.size() || upper.compare(end - a.size(), a.size(), a) != 0) continue;
    if (end == a.size() || !IsIdentChar(upper[end - a.size() - 1])) return true;
  }
  return false;
}

using CallRewriter = std::string (*)(const std::vector<std::string>& args, const Masked& m);

// Finds each call of `name` (not part of a longer word), splits its arguments at the
// top-level commas and replaces the call with what the rewriter makes of them. A call
// the rewriter declines (returns "") stays as it is.
void RewriteCalls(Masked& m, const std::string& name, CallRewriter rewriter) {
  const std::string upperName = Upper(name);
  size_t from = 0;
  for (;;) {
    std::string upper = Upper(m.text);
    size_t at = upper.find(upperName, from);
    if (at == std::string::npos) return;
    size_t after = at + upperName.size();
    if ((at > 0 && IsIdentChar(m.text[at - 1])) ||
        (after < m.text.size() && IsIdentChar(m.text[after]))) {
      from = after;
      continue;
    }
    size_t open = m.text.find_first_not_of(" \t", after);
    if (open == std::string::npos || m.text[open] != '(') {
      from = after;
      continue;
    }
    std::vector<std::string> args;
    int depth = 0;
    size_t start = open + 1, close = std::string::npos;
    for (size_t i = open; i < m.text.size(); ++i) {
      char ch = m.text[i];
      if (ch == '(') {
        ++depth;
      } else if (ch == ')') {
        if (--depth == 0) {
          args.push_back(Trim(m.text.substr(start, i - start)));
          close = i;
          break;
        }
      } else if (ch == ',' && depth == 1) {
        args.push_back(Trim(m.text.substr(start, i - start)));
        start = i + 1;
      }
    }
    if (close == std::string::npos) return;
    if (args.size() == 1 && args[0].empty()) args.clear();
    std::string replacement = rewriter(args, m);
    if (replacement.empty()) {
      from = after;
      continue;
    }
    m.text.replace(at, close + 1 - at, replacement);
    from = at + replacement.size();
  }
}

std::string LeftCall(const std::vector<std::string>& a, const Masked&) {
  if (a.size() != 2) return std::string();
  // Jet compares the result without regard to case, like the column it came from.
  return "(substr(" + a[0] + ",1," + a[1] + ") COLLATE NOCASE)";
}

std::string LenCall(const std::vector<std::string>& a, const Masked&) {
  if (a.size() != 1) return std::string();
  return "length(" + a[0] + ")";
}

std::string NowCall(const std::vector<std::string>& a, const Masked&) {
  if (!a.empty()) return std::string();
  return "datetime('now','localtime')";
}

// A date operand may hold "dd/mm/yyyy" text, the form the program stores dates in, or
// an ISO date; both are brought to ISO before the date functions see them.
std::string IsoDate(const std::string& x) {
  return "(CASE WHEN " + x + " LIKE '__/__/____%' THEN substr(" + x + ",7,4)||'-'||substr(" + x +
         ",4,2)||'-'||substr(" + x + ",1,2)||substr(" + x + ",11) ELSE " + x + " END)";
}

std::string DateDiffCall(const std::vector<std::string>& a, const Masked& m) {
  if (a.size() != 3) return std::string();
  std::string interval = Upper(Trim(Unmask(a[0], m.pieces)));
  if (interval.size() >= 2 && (interval.front() == '\'' || interval.front() == '"'))
    interval = interval.substr(1, interval.size() - 2);
  const std::string x = IsoDate(a[1]);
  const std::string y = IsoDate(a[2]);
  auto days = "(julianday(date(" + y + ")) - julianday(date(" + x + ")))";
  if (interval == "D" || interval == "Y") return "CAST(" + days + " AS INTEGER)";
  if (interval == "WW" || interval == "W") return "CAST(" + days + " / 7 AS INTEGER)";
  auto span = [&](const char* truncate, const char* factor) {
    return std::string("CAST(round((julianday(strftime('") + truncate + "'," + y +
           ")) - julianday(strftime('" + truncate + "'," + x + "))) * " + factor + ") AS INTEGER)";
  };
  if (interval == "H") return span("%Y-%m-%d %H:00:00", "24");
  if (interval == "N") return span("%Y-%m-%d %H:%M:00", "1440");
  if (interval == "S") return span("%Y-%m-%d %H:%M:%S", "86400");
  if (interval == "M")
    return "((CAST(strftime('%Y'," + y + ") AS INTEGER) - CAST(strftime('%Y'," + x +
           ") AS INTEGER)) * 12 + CAST(strftime('%m'," + y + ") AS INTEGER) - CAST(strftime('%m'," +
           x + ") AS INTEGER))";
  if (interval == "YYYY")
    return "(CAST(strftime('%Y'," + y + ") AS INTEGER) - CAST(strftime('%Y'," + x +
           ") AS INTEGER))";
  return std::string();
}

// Text held between an UPDATE's SET and its WHERE (outside parentheses): there "=" assigns.
std::pair<size_t, size_t> SetClause(const std::string& text) {
  static const std::regex update(R"(^\s*UPDATE\b)", kFlags);
  if (!std::regex_search(text, update)) return {std::string::npos, std::string::npos};
  const std::string upper = Upper(text);
  auto wordAt = [&](size_t at, const char* word) {
    const size_t n = std::char_traits<char>::length(word);
    return upper.compare(at, n, word) == 0 && (at == 0 || !IsIdentChar(upper[at - 1])) &&
           (at + n >= upper.size() || !IsIdentChar(upper[at + n]));
  };
  size_t set = std::string::npos;
  int depth = 0;
  for (size_t i = 0; i < upper.size(); ++i) {
    if (upper[i] == '(') ++depth;
    if (upper[i] == ')') --depth;
    if (depth != 0) continue;
    if (set == std::string::npos && wordAt(i, "SET")) set = i;
    if (set != std::string::npos && wordAt(i, "WHERE")) return {set, i};
  }
  return {set, upper.size()};
}

// The date-time text of a #m/d/yyyy[ h:mm[:ss]]# literal.
std::string IsoText(const std::smatch& mt, size_t first) {
  char buf[64];
  const int month = std::stoi(mt[first]), day = std::stoi(mt[first + 1]),
            year = std::stoi(mt[first + 2]);
  if (mt[first + 3].matched) {
    const int second = mt[first + 5].matched ? std::stoi(mt[first + 5]) : 0;
    std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d %02d:%02d:%02d'", year, month, day,
                  std::stoi(mt[first + 3]), std::stoi(mt[first + 4]), second);
  } else {
    std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d'", year, month, day);
  }
  return buf;
}

// #m/d/yyyy[ h:mm[:ss]]#, its six parts captured.
const std::string kDateLiteral =
    R"(#\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*#)";
// A column, qualified or not, a bracketed name standing masked.
const std::string kOperand =
    R"(((?:\x01\d+\x02|[A-Za-z_]\w*)(?:\s*\.\s*(?:\x01\d+\x02|[A-Za-z_]\w*))*))";

// A column compared with a date literal is compared as a point in time, as a date column
// is: its value may be stored as "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss[.fff]" or
// "yyyy-mm-ddThh:mm:ss", and a day's midnight in any of them equals the day's literal
// while a time of day after it does not. Comparing the texts would miss every form but
// the bare date.
std::string DateComparisons(const std::string& text) {
  struct Form {
    std::regex re;
    int kind;  // 0 BETWEEN, 1 operand op literal, 2 literal op operand
  };
  static const Form forms[] = {
      {std::regex(
           kOperand + R"(\s+(NOT\s+)?BETWEEN\s+)" + kDateLiteral + R"(\s+AND\s+)" + kDateLiteral,
           kFlags),
       0},
      {std::regex(kOperand + R"(\s*(<>|<=|>=|=|<|>)\s*)" + kDateLiteral, kFlags), 1},
      {std::regex(kDateLiteral + R"(\s*(<>|<=|>=|=|<|>)\s*)" + kOperand, kFlags), 2},
  };
  std::string current = text;
  for (const Form& form : forms) {
    const auto setClause = SetClause(current);
    std::string out;
    size_t last = 0;
    for (auto it = std::sregex_iterator(current.begin(), current.end(), form.re);
         it != std::sregex_iterator(); ++it) {
      const std::smatch& mt = *it;
      const size_t at = static_cast<size_t>(mt.position(0));
      std::string replacement;
      if (form.kind == 0) {
        replacement = "julianday(" + mt.str(1) + ") " + (mt[2].matched ? "NOT " : "") +
                      "BETWEEN julianday(" + IsoText(mt, 3) + ") AND julianday(" + IsoText(mt, 9) +
                      ")";
      } else {
        const std::string op = form.kind == 1 ? mt.str(2) : mt.str(7);
        if (op == "=" && at >= setClause.first && at < setClause.second &&
            std::count(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(at), '(') ==
                std::count(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(at), ')'))
          continue;  // an assignment, not a comparison
        replacement =
            form.kind == 1
                ? "julianday(" + mt.str(1) + ") " + op + " julianday(" + IsoText(mt, 3) + ")"
                : "julianday(" + IsoText(mt, 1) + ") " + op + " julianday(" + mt.str(8) + ")";
      }
      out += current.substr(last, at - last) + replacement;
      last = at + static_cast<size_t>(mt.length(0));
    }
    current = out + current.substr(last);
  }
  return current;
}

// A date literal that is no comparison's operand (a value inserted) becomes its text.
std::string DateLiterals(const std::string& text) {
  static const std::regex re(kDateLiteral, kFlags);
  std::string out;
  size_t last = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    const std::smatch& mt = *it;
    out += text.substr(last, static_cast<size_t>(mt.position(0)) - last) + IsoText(mt, 1);
    last = static_cast<size_t>(mt.position(0) + mt.length(0));
  }
  return out + text.substr(last);
}

std::string ColumnTypes(const std::string& text) {
  struct Map {
    std::regex pattern;
    const char* replacement;
  };
  const bool hasCollate = Upper(text).find("COLLATE") != std::string::npos;
  // Compiled once a process: every start tries its schema upgrade's statements.
  static const Map textTypes[] = {
      {std::regex(R"(\b(TEXT|VARCHAR|CHAR)\b(\s*\(\s*\d+\s*\))?)", kFlags), "TEXT COLLATE NOCASE"},
      {std::regex(R"(\b(MEMO|LONGTEXT|LONGCHAR)\b)", kFlags), "TEXT COLLATE NOCASE"},
  };
  static const Map otherTypes[] = {
      {std::regex(R"(\bCOUNTER\b(\s*\(\s*\d+\s*,\s*\d+\s*\))?(?!\s+PRIMARY))", kFlags),
       "INTEGER PRIMARY KEY AUTOINCREMENT"},
      {std::regex(R"(\bCOUNTER\b)", kFlags), "INTEGER"},
      {std::regex(R"(\b(LONG|INT|SHORT|SMALLINT|BYTE|YESNO|BIT|LOGICAL)\b)", kFlags), "INTEGER"},
      {std::regex(R"(\b(SINGLE|DOUBLE|FLOAT)\b)", kFlags), "REAL"},
      {std::regex(R"(\b(CURRENCY|MONEY)\b)", kFlags), "NUMERIC"},
  };
  std::string out = text;
  if (!hasCollate)
    for (const Map& map : textTypes) out = std::regex_replace(out, map.pattern, map.replacement);
  for (const Map& map : otherTypes) out = std::regex_replace(out, map.pattern, map.replacement);
  return out;
}

}  // namespace

namespace SqlDialect {

std::string Rewrite(const std::string& sql) {
  // Every rewrite below begins at one of these words or at "#"; a statement that holds
  // none (most of the program's) is given back as it came, without being taken apart.
  // Quoted texts and bracketed names only add to what is found here, never take away.
  {
    const std::string upper = Upper(sql);
    static const char* const kWords[] = {"ALTER", "DELETE",   "TOP", "#",     "LEFT",
                                         "LEN",   "DATEDIFF", "NOW", "CREATE"};
    bool any = HasWordPair(upper, "SET", "LANGUAGE");
    for (const char* word : kWords) any = any || upper.find(word) != std::string::npos;
    if (!any) return sql;
  }
  Masked m = Mask(sql);
  std::string upper = Upper(m.text);

  // Most statements name the Language column; only "SET LANGUAGE" needs the rewrite.
  if (HasWordPair(upper, "SET", "LANGUAGE")) {
    static const std::regex setLanguage(R"(\bSET\s+LANGUAGE\s+british\b\s*;?\s*)", kFlags);
    m.text = std::regex_replace(m.text, setLanguage, "");
    if (Trim(m.text).empty()) return std::string();
    upper = Upper(m.text);
  }

  // Each expression is compiled at the first statement that needs it, not at the first
  // statement of the process.
  const bool alter = upper.find("ALTER") != std::string::npos;
  if (alter) {
    static const std::regex alterColumn(R"(^\s*ALTER\s+TABLE\s+\S+\s+ALTER\s+COLUMN\b)", kFlags);
    if (std::regex_search(m.text, alterColumn))
      return std::string();  // SQLite text columns have no width to widen
  }

  if (upper.find("DELETE") != std::string::npos && m.text.find('*') != std::string::npos) {
    static const std::regex deleteStar(R"(\bDELETE\s+\*\s+FROM\b)", kFlags);
    m.text = std::regex_replace(m.text, deleteStar, "DELETE FROM");
  }

  if (HasWordPair(upper, "SELECT", "TOP") || HasWordPair(upper, "DISTINCT", "TOP")) {
    size_t headEnd = 0, restAt = 0;
    std::string limit;
    if (FindTop(Upper(m.text), &headEnd, &limit, &restAt)) {
      std::string body = m.text.substr(0, headEnd) + m.text.substr(restAt);
      size_t end = body.find_last_not_of(" \t\r\n;");
      body = body.substr(0, end + 1);
      m.text = body + " LIMIT " + limit;
    }
  }

  if (m.text.find('#') != std::string::npos) m.text = DateLiterals(DateComparisons(m.text));

  upper = Upper(m.text);
  if (upper.find("LEFT") != std::string::npos) RewriteCalls(m, "Left", LeftCall);
  if (upper.find("LEN") != std::string::npos) RewriteCalls(m, "LEN", LenCall);
  if (upper.find("DATEDIFF") != std::string::npos) RewriteCalls(m, "DateDiff", DateDiffCall);
  if (upper.find("NOW") != std::string::npos) RewriteCalls(m, "Now", NowCall);

  const bool create = upper.find("CREATE") != std::string::npos;
  if (create || alter) {
    static const std::regex createTable(R"(^\s*CREATE\s+TABLE\b)", kFlags);
    static const std::regex alterAdd(R"(^\s*ALTER\s+TABLE\s+\S+\s+ADD\b)", kFlags);
    static const std::regex createIndex(R"(^\s*CREATE\s+(UNIQUE\s+)?INDEX\b)", kFlags);
    if (std::regex_search(m.text, createTable) || std::regex_search(m.text, alterAdd)) {
      m.text = ColumnTypes(m.text);
    } else if (std::regex_search(m.text, createIndex)) {
      static const std::regex withPrimary(R"(\s+WITH\s+PRIMARY\b)", kFlags);
      static const std::regex withNulls(R"(\s+WITH\s+(DISALLOW|IGNORE)\s+NULL\b)", kFlags);
      if (std::regex_search(m.text, withPrimary)) {
        m.text = std::regex_replace(m.text, withPrimary, "");
        static const std::regex plainIndex(R"(^(\s*CREATE)\s+INDEX\b)", kFlags);
        m.text = std::regex_replace(m.text, plainIndex, "$1 UNIQUE INDEX");
      }
      m.text = std::regex_replace(m.text, withNulls, "");
    }
  }

  return Unmask(m.text, m.pieces);
}

}  // namespace SqlDialect

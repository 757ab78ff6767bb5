#include "reports/FirstPageLetterhead.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace reports {
namespace {

// The paragraph a table needs after it in a header, and before it where a section starts
// with it (the office suite otherwise runs the section on the page before): one point high.
constexpr int kThinHeight = 20;
constexpr const char* kThinParagraph = "{\\pard\\plain\\sl-20\\slmult0\\fs2\\par}";

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '-'; }

// Each place a control word stands as itself, not as the start of a longer one ("\par" in
// "\par " but not in "\pard", nor an escaped backslash's "\\par").
std::vector<size_t> WordsAt(const std::string& text, const std::string& word) {
  std::vector<size_t> at;
  for (size_t i = text.find(word); i != std::string::npos; i = text.find(word, i + 1)) {
    const size_t end = i + word.size();
    if ((i == 0 || text[i - 1] != '\\') &&
        (end == text.size() || std::isalpha(static_cast<unsigned char>(text[end])) == 0))
      at.push_back(i);
  }
  return at;
}

// The number a control word of the set-up gives ("\margtsxn2722"), or `fallback`.
int Number(const std::string& words, const std::string& word, int fallback) {
  for (size_t at : WordsAt(words, word)) {
    const size_t end = at + word.size();
    if (end < words.size() && IsDigit(words[end])) return std::atoi(words.c_str() + end);
  }
  return fallback;
}

// The word that names a kept group ("headerf" of "{\headerf ...}").
std::string GroupWord(const std::string& kept) {
  size_t at = kept.compare(0, 1, "{") == 0 ? 1 : 0;
  if (kept.compare(at, 2, "\\*") == 0) at += 2;
  if (kept.compare(at, 1, "\\") != 0) return {};
  const size_t end = kept.find_first_not_of("abcdefghijklmnopqrstuvwxyz", at + 1);
  return kept.substr(at + 1, (end == std::string::npos ? kept.size() : end) - at - 1);
}

// A kept header's content: the group without its braces and its word.
std::string Content(const std::string& kept, const std::string& word) {
  size_t from = kept.find(word) + word.size();
  if (from < kept.size() && kept[from] == ' ') ++from;
  return kept.substr(from, kept.size() - 1 - from);
}

// The content as one table row `width` wide and exactly `height` high, with neither borders
// nor padding; empty when the content holds a table of its own.
std::string ExactRow(std::string content, int height, int width) {
  if (!WordsAt(content, "\\intbl").empty() || !WordsAt(content, "\\trowd").empty()) return {};
  // The last paragraph ends the cell.
  const std::vector<size_t> pars = WordsAt(content, "\\par");
  if (!pars.empty() && content.find_first_not_of(" \r\n", pars.back() + 4) == std::string::npos)
    content.replace(pars.back(), 4, "\\cell");
  else
    content += "\\cell";
  const std::vector<size_t> pards = WordsAt(content, "\\pard");
  for (auto it = pards.rbegin(); it != pards.rend(); ++it) content.insert(*it + 5, "\\intbl");
  return "{\\trowd\\trgaph0\\trleft0\\trpaddl0\\trpaddr0\\trpaddt0\\trpaddb0\\trpaddfl3"
         "\\trpaddfr3\\trpaddft3\\trpaddfb3\\trrh-" +
         std::to_string(height - kThinHeight) + "\\cellx" + std::to_string(width) +
         "\\pard\\intbl " + content + "\\row}";
}

// The words with `word`'s number set to `value`, added where they do not say it.
void SetNumber(std::string& words, const std::string& word, int value) {
  const std::vector<size_t> at = WordsAt(words, word);
  if (at.empty()) {
    words += word + std::to_string(value);
    return;
  }
  size_t end = at.front() + word.size();
  while (end < words.size() && IsDigit(words[end])) ++end;
  words.replace(at.front(), end - at.front(), word + std::to_string(value));
}

}  // namespace

void FirstPageLetterhead::MoveIntoText(rtf::Document& letter) {
  std::vector<rtf::Run>& runs = letter.runs;
  // The headers and footers the letter's first section opens with.
  size_t text = 0, letterhead = runs.size(), plain = runs.size();
  for (; text < runs.size() && !runs[text].kept.empty(); ++text) {
    const std::string label = rtf::KeptLabel(runs[text].kept);
    if (label != "Header" && label != "Footer") break;
    const std::string word = GroupWord(runs[text].kept);
    if (word == "headerf") letterhead = text;
    if (word == "header") plain = text;
  }
  if (letterhead == runs.size()) return;
  // The room the headers had above the text, as the first section (or else the document)
  // sets it out; the defaults are those of RTF itself.
  const std::string& section = letter.sectionSetup;
  const std::string& page = letter.pageSetup;
  const int top = Number(section, "\\margtsxn", Number(page, "\\margt", 1440));
  const int distance = Number(section, "\\headery", Number(page, "\\headery", 720));
  const int width = Number(section, "\\pgwsxn", Number(page, "\\paperw", 12240)) -
                    Number(section, "\\marglsxn", Number(page, "\\margl", 1800)) -
                    Number(section, "\\margrsxn", Number(page, "\\margr", 1800));
  const int room = top - distance;
  if (room <= kThinHeight || width <= 0) return;
  const std::string head = ExactRow(Content(runs[letterhead].kept, "headerf"), room, width);
  const std::string after =
      ExactRow(plain == runs.size() ? "\\pard\\plain\\par" : Content(runs[plain].kept, "header"),
               room, width);
  if (head.empty() || after.empty()) return;
  SetNumber(letter.sectionSetup, "\\margtsxn", distance);
  // The first page shows no header of its own now, whether or not the template said so
  // after the section's \sectd (some word processors say it before, where \sectd takes it
  // back).
  const std::vector<size_t> starts = WordsAt(letter.sectionSetup, "\\sectd");
  const size_t from = starts.empty() ? 0 : starts.back();
  if (WordsAt(letter.sectionSetup.substr(from), "\\titlepg").empty())
    letter.sectionSetup += "\\titlepg";
  rtf::Run opening;
  opening.kept = std::string(kThinParagraph) + head + "\\pard ";
  const std::string later = "{\\header " + after + kThinParagraph + "}";
  if (plain == runs.size()) {
    runs[letterhead].kept = later;
  } else {
    runs[plain].kept = later;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(letterhead));
    --text;
  }
  runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(text), opening);
}

}  // namespace reports

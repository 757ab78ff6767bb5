// 2,500 letters from a 20 KB letter template, each filled, read and joined into one RTF
// document as Create Letters makes them, next to the anchor: the same placeholders replaced
// in the template's text and the letters joined as text. The letters should stay within
// three times the anchor.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchHelpers.h"
#include "core/ParvistoPDoc.h"
#include "reports/CreateLetterDlg.h"

namespace {

// Both sides of the comparison handle this many letters, and each side's figure is its fastest of
// kRounds rounds.
const int kLetters = 2500;
const int kRounds = 3;
using bench::Clock;
using bench::Seconds;

// About 20 KB of a word processor's letter: a header, formatted paragraphs with the
// placeholders among them.
std::string Template() {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New "
      "Roman;}}{\\colortbl ;\\red255\\green0\\blue0;}\r\n{\\*\\generator Writer;}"
      "\\pard\\qr\\f0\\fs24 [schooladdress]\\par [getdate]\\par\\pard\\par "
      "[parentaddress]\\par\\par "
      "Dear [parentsalutation],\\par\\par ";
  // Whole paragraphs are added until the size reaches 20,000, so the text ends over that by less
  // than one paragraph, plus the closing lines.
  while (rtf.size() < 20000)
    rtf +=
        "\\pard\\qj\\sa120\\f1\\fs22 We are writing about {\\b [firstname] [lastname]} of "
        "[yeargroup] [reggroup], who was absent on {\\cf1 [dateabsent]}. Regular attendance "
        "matters: please call [schoolphone] or write to [schoolemail] to let us know why "
        "your child was away from [schoolname].\\par\r\n";
  // The last brace closes the group opened by {\rtf1 at the start; without it the RTF would be
  // unbalanced.
  return rtf + "\\pard\\par [headname]\\par [headtitle]\\par }";
}

// The anchor: each placeholder replaced in plain text, the letters joined.
std::string PlainLetters(const std::string& body, const std::vector<LetterPupil>& pupils) {
  std::string all;
  for (const LetterPupil& p : pupils) {
    // Replacing changes the text, so each pupil starts from a new copy of the template.
    std::string text = body;
    // The brackets are part of each name, so [firstname] cannot match inside [parentfirstnames].
    // That name and [parenttitlesurnames] do not occur in Template(), so they cost one search each
    // and replace nothing.
    const std::pair<const char*, std::string> values[] = {{"[schooladdress]", "1 Hill Road, Shire"},
                                                          {"[parentaddress]", ""},
                                                          {"[parentsalutation]", ""},
                                                          {"[parenttitlesurnames]", ""},
                                                          {"[parentfirstnames]", ""},
                                                          {"[schoolphone]", "01632960000"},
                                                          {"[headtitle]", "Head Teacher"},
                                                          {"[headname]", "Mrs Ada Byron"},
                                                          {"[schoolemail]", "office@hill.example"},
                                                          {"[lastname]", p.surname},
                                                          {"[firstname]", p.forename},
                                                          {"[getdate]", "04/03/2024"},
                                                          {"[schoolname]", "Hill School"},
                                                          {"[dateabsent]", p.date},
                                                          {"[yeargroup]", p.year},
                                                          {"[reggroup]", p.reg}};
    for (const auto& v : values) {
      const std::string name = v.first;
      // The search goes on after the inserted value, so a value holding its own placeholder could
      // not loop for ever. With [schoolphone] at 100, the 11 digits put in make the next search
      // start at 111.
      for (size_t at = text.find(name); at != std::string::npos;
           at = text.find(name, at + v.second.size()))
        text.replace(at, name.size(), v.second);
    }
    // The break goes between letters only, 2,499 of them for 2,500 letters. Each letter keeps its
    // own RTF header and closing brace, as this is a plain text join.
    if (!all.empty()) all += "\\page ";
    all += text;
  }
  return all;
}

}  // namespace

// Sets up the pupils, the dialog's rows and the template once, outside the timers, then times the
// anchor and the letters in turn each round. The ratio is only printed; the exit code is 0
// whatever it is.
int main() {
  CParvistoPDoc doc;
  doc.SchID = 5;
  std::vector<LetterPupil> pupils;
  for (int i = 0; i < kLetters; ++i)
    pupils.push_back({std::to_string(1000 + i), "Forename" + std::to_string(i),
                      "Surname" + std::to_string(i), "7", "7B", "Red", "04/03/2024"});
  CCreateLetterDlg letters;
  letters.Init(&doc, pupils);
  for (const LetterPupil& p : pupils) {
    CCreateLetterDlg::Row row;
    row[CCreateLetterDlg::kLastName] = p.surname;
    row[CCreateLetterDlg::kFirstName] = p.forename;
    row[CCreateLetterDlg::kYear] = p.year;
    row[CCreateLetterDlg::kReg] = p.reg;
    // The kClass column carries the pupil's recId here, 1000 to 3499, not a class name.
    row[CCreateLetterDlg::kClass] = p.recId;
    row[CCreateLetterDlg::kDate] = p.date;
    letters.m_Rows.push_back(row);
  }
  letters.m_strSchoolName = "Hill School";
  const std::string body = Template();

  // Start values far above any real time, so the first round's seconds replace them.
  double anchor = 1e9, made = 1e9;
  size_t plainSize = 0, rtfSize = 0;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point t = Clock::now();
    // The joined string is a temporary, freed at the end of this statement, so the anchor's time
    // includes building and freeing it.
    plainSize = PlainLetters(body, pupils).size();
    anchor = std::min(anchor, Seconds(t));
    // Runs before the clock is restarted, so its cost falls in neither figure.
    letters.CreateAuditDocument();
    t = Clock::now();
    rtfSize = letters.JoinLetters(body, "9").size();
    made = std::min(made, Seconds(t));
  }
  std::printf("letters: %d from a template of %zu bytes\n", kLetters, body.size());
  std::printf("anchor, text replaced and joined: %.1f ms (%zu bytes)\n", anchor * 1000, plainSize);
  std::printf("letters read and written as one RTF: %.1f ms (%zu bytes)\n", made * 1000, rtfSize);
  // Each time is the best of its own side, so the two may come from different rounds.
  std::printf("ratio letters / anchor: %.2f (should stay within 3)\n", made / anchor);
  return 0;
}

/*
 * Invents a school from a seed and hands it out as CMIS SQL, as fixture XML, as blocked numbers
 * for the local database and as one day's register. The constructor does all the drawing for
 * pupils and contacts once, filling pupils_, contacts_ and contactsSql_; the const methods only
 * read these, so they can be called in any order and agree with each other. MarksOf() starts a
 * generator of its own from the seed and the date, and FixtureXml() takes its marks from there.
 * The sequence of draws is part of the result: one draw more or less changes what is drawn after
 * it.
 */
#include "testing/demo/DemoSchool.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "testing/cmisfixture/CmisFixture.h"
#include "testing/fixtureschool/FixtureSchool.h"

namespace pv::demo {

namespace {

// A small, fixed generator, so that the school is the same on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // A SplitMix64 step. The sums and products are meant to overflow: unsigned 64-bit arithmetic
  // wraps the same way on each machine, whereas the standard library's distributions may differ
  // between implementations.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // The remainder is taken while the value is still unsigned, so the result lies in 0 to n - 1. n
  // must be at least 1, since 0 would divide by zero.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  template <size_t N>
  const char* Pick(const char* const (&list)[N]) {
    // The length comes from the array's type, so adding a name to a list changes which names an
    // existing seed gives.
    return list[Below(static_cast<int>(N))];
  }

 private:
  std::uint64_t state_;
};

const char* const kSurnames[] = {
    "Ashby",   "Brindley",   "Calloway", "Dunmore",     "Elsworth", "Fairbank", "Garside",
    "Hollins", "Ibbotson",   "Jessop",   "Kettle",      "Lambourn", "Marwood",  "Netherby",
    "Oakes",   "Pennock",    "Quarmby",  "Rudd",        "Sowerby",  "Thwaite",  "Upton",
    "Varley",  "Winstanley", "Yarwood",  "Bramall",     "Crowther", "Dewhirst", "Emsley",
    "Firth",   "Greenhalgh", "Haigh",    "Illingworth", "Kershaw",  "Lumb",     "Mellor",
    "Nuttall", "O'Dowd",     "Pickles",  "Rishworth",   "Sutcliffe"};
const char* const kGirls[] = {"Amelie",  "Bethan", "Cerys", "Darcey",  "Esme",  "Freya",
                              "Georgia", "Hattie", "Isla",  "Jasmine", "Keira", "Lacey",
                              "Maisie",  "Nia",    "Orla",  "Poppy",   "Rosa",  "Seren"};
const char* const kBoys[] = {"Alfie",  "Brody",  "Callum", "Dexter", "Ethan", "Finlay",
                             "Gethin", "Harvey", "Idris",  "Jago",   "Kian",  "Lewis",
                             "Mason",  "Nathan", "Owain",  "Reece",  "Tomos", "Zac"};
const char* const kWomen[] = {"Alison", "Carol",  "Elaine", "Helen", "Joanne",
                              "Lisa",   "Nicola", "Rachel", "Tracey"};
const char* const kMen[] = {"Barry", "Darren", "Gary",   "Ian",  "Keith",
                            "Mark",  "Paul",   "Steven", "Wayne"};
const char* const kHouses[] = {"Ash", "Birch", "Cedar", "Elm"};
const char* const kDomains[] = {"example.org", "example.com", "example.net"};
// Repeats set the odds: of ten equally likely entries four are N, three I, one M and two O. Each
// code here also needs a value in CategoryValue() and a place in ReasonCodes().
const char* const kAbsenceCodes[] = {"N", "N", "N", "N", "I", "I", "I", "M", "O", "O"};

// The drama ranges: 900000-900999 after 07700 and 960001-960999 after 01632 (960000 is
// the school's own number).
std::string Mobile(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "07700 900%03d", n % 1000);
  return text;
}
std::string Landline(int n) {
  char text[32];
  // The remainder runs from 0 to 998 and the 1 moves it to 001-999, which keeps clear of 960000.
  // For example 998 gives 960999 and 999 gives 960001.
  std::snprintf(text, sizeof text, "01632 960%03d", 1 + n % 999);
  return text;
}
// Removes spaces only: "07700 900123" becomes "07700900123". The XML and the blocked numbers use
// this form, while contacts_ keeps the spaced one.
std::string Digits(const std::string& number) {
  std::string out;
  for (char c : number)
    if (c != ' ') out += c;
  return out;
}
// Makes a name fit for an e-mail address: ASCII letters are lowered without regard to the locale
// and apostrophes dropped, so "O'Dowd" becomes "odowd".
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  text.erase(std::remove(text.begin(), text.end(), '\''), text.end());
  return text;
}

}  // namespace

// These numbers must match the values given to AddCategory() in CmisSql(), because the registers
// store the number and not the code. An unknown code gives 0, which is also the value of the "-"
// category.
int DemoSchool::CategoryValue(const std::string& code) {
  if (code == "N") return 5;
  if (code == "I") return 6;
  if (code == "M") return 7;
  if (code == "O") return 8;
  if (code == "L") return 9;
  return 0;
}

// Houses count from 1, so 1 is "Ash" and 4 is "Elm"; the remainder brings 5 round to "Ash" again.
std::string DemoSchool::HouseName(int house) { return kHouses[(house - 1) % 4]; }

std::string DemoSchool::ReasonCodes() { return "N;I;M;O;"; }
std::string DemoSchool::LateCodes() { return "L;"; }

// Draws pupils in order of i, each with their contacts. Some draws happen only on a condition,
// such as the mobile draw that a blocked contact skips, so reordering the conditions also changes
// the school.
DemoSchool::DemoSchool(const DemoOptions& options) : options_(options) {
  Random random(options.seed);
  CmisFixture contacts(options.setId, 0);
  int contactId = 1000;
  for (int i = 0; i < options.pupils; ++i) {
    DemoPupil p;
    p.id = std::to_string(200001 + i);
    p.surname = random.Pick(kSurnames);
    p.forename = random.Below(2) ? random.Pick(kGirls) : random.Pick(kBoys);
    // Years change fastest and the form letter moves on after five pupils: pupils 0 to 4 go to 7A
    // to 11A, pupil 5 to 7B, and pupil 40 is back in 7A. That makes the 40 forms which CmisSql()
    // creates.
    p.year = 7 + i % 5;
    p.form = std::to_string(p.year) + static_cast<char>('A' + (i / 5) % 8);
    p.house = 1 + random.Below(4);
    // One pupil in forty has no contact at the school.
    p.noContacts = i % 40 == 17;
    // A pupil without contacts is never one with a blocked number: i % 40 == 17 needs an i ending
    // in 7, i % 30 == 4 one ending in 4.
    if (!p.noContacts) {
      const int home = random.Below(1000);
      const int adults = random.Below(10) < 7 ? 2 : 1;
      const char* relations[] = {"PAM", "PAF"};
      for (int a = 0; a < adults; ++a) {
        CmisFixture::Contact c;
        c.id = ++contactId;
        // Two contacts are mother and father; one alone is a parent of either.
        const bool woman = adults == 2 ? a == 0 : random.Below(5) != 0;
        c.title = woman ? (random.Below(4) == 0 ? "Ms" : "Mrs") : "Mr";
        c.forename = woman ? random.Pick(kWomen) : random.Pick(kMen);
        c.surname = p.surname;
        // Only the first contact can have a home number. The work number starts 500 further on in
        // the range, so it differs from the home number: a home value of 700 gives 960701 at home
        // and 960202 at work.
        c.home = a == 0 && random.Below(10) < 6 ? Landline(home) : "";
        c.work = random.Below(10) < 2 ? Landline(home + 500 + a) : "";
        // One pupil in thirty has a mobile number that the school has blocked.
        const bool blocked = a == 0 && i % 30 == 4;
        // A blocked contact gets a mobile number without the nine in ten draw, since blockedNumber
        // is copied from it and an empty one would mean that nothing is blocked.
        c.mobile = blocked || random.Below(10) < 9 ? Mobile(random.Below(1000)) : "";
        if (random.Below(10) < 7)
          c.email = Lower(c.forename) + "." + Lower(c.surname) + std::to_string(c.id % 97) + "@" +
                    random.Pick(kDomains);
        contacts.AddContact(c);
        contacts.SetContactAddress(c.id, std::to_string(1 + random.Below(120)) + " Demo Road",
                                   "AB1 2CD", c.title + " " + c.surname);
        contacts.AddRelContact(p.id, c.id, a + 1, adults == 1 ? "PAR" : relations[a], "Y");
        // The same contact is kept here for FixtureXml() and the report files, so a field changed
        // in one place must be changed in the other.
        contacts_.push_back({p.id, c.id, c.title, c.forename, c.surname, c.home, c.work, c.mobile,
                             c.email, a + 1, adults == 1 ? "PAR" : relations[a]});
        if (blocked) p.blockedNumber = c.mobile;
      }
    }
    pupils_.push_back(p);
  }
  // Cuts off the schema, because CmisSql() appends this text to the SQL of a second fixture that
  // brings the schema itself. This relies on Sql() starting with exactly the text of Schema().
  contactsSql_ = contacts.Sql().substr(CmisFixture::Schema().size());
}

std::string DemoSchool::CmisSql() const {
  CmisFixture f(options_.setId, 0);
  // All 40 forms are made, even when the school is too small to fill them.
  for (int year = 7; year <= 11; ++year)
    for (int form = 0; form < 8; ++form) {
      const std::string name = std::to_string(year) + static_cast<char>('A' + form);
      f.AddClassGroup(name, name, year);
    }
  for (int h = 0; h < 4; ++h) f.AddHouse(h + 1, kHouses[h]);
  for (const DemoPupil& d : pupils_) {
    CmisFixture::Pupil p;
    p.id = d.id;
    p.surname = d.surname;
    p.forename = d.forename;
    p.courseYear = d.year;
    p.classGroup = d.form;
    p.house = d.house;
    p.ownHouse = d.house;
    p.cat12 = "1";
    f.AddPupil(p);
  }
  f.AddCategory("N", "No reason yet", 5, "ABS");
  f.AddCategory("I", "Illness", 6, "ABS");
  f.AddCategory("M", "Medical appointment", 7, "ABS");
  f.AddCategory("O", "Unauthorised absence", 8, "ABS");
  f.AddCategory("L", "Late before registers closed", 9, "LATE");
  f.AddCategory("-", "All should attend", 0, "CAL", "Y");
  f.AddCategory("#", "School closed", 1, "CAL", "N");
  f.AddRollCall("MORN", 845);
  f.AddRollCall("AFTERNOON", 1315);
  f.AddRelationCode("PAM", "Mother");
  f.AddRelationCode("PAF", "Father");
  f.AddRelationCode("PAR", "Parent");
  f.AddRelationCode("GRD", "Guardian");
  f.AddRelationCode("OTH", "Other relative");
  // The year is the number at the start of the set id: "2026" gives 2026, and an id that starts
  // with a letter gives 0.
  f.AddSetYear(options_.setId, std::atoi(options_.setId.c_str()));
  return f.Sql() + contactsSql_;
}

namespace {

const char* RelationName(const std::string& code) {
  return code == "PAM" ? "Mother" : code == "PAF" ? "Father" : "Parent";
}

}  // namespace

std::string DemoSchool::FixtureXml(std::time_t day) const {
  std::tm tm{};
  localtime_r(&day, &tm);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
  // MarksOf() returns the marks in shuffled order, while the pupils are written in their own,
  // hence the lookup by id.
  std::map<std::string, std::string> marks;
  for (const DemoMark& m : MarksOf(day)) marks[m.pupilId] = m.code;
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FixtureSchool name=\"Demo School\">\n";
  for (const DemoPupil& p : pupils_) {
    xml += "  <Pupil id=\"" + p.id + "\" forename=\"" + fixture::XmlEscape(p.forename) + "\" surname=\"" +
           fixture::XmlEscape(p.surname) + "\" year=\"" + std::to_string(p.year) + "\" reg=\"" + p.form +
           "\" house=\"" + HouseName(p.house) + "\" rollMode=\"Single\" admission=\"" + p.id +
           "\"";
    const auto mark = marks.find(p.id);
    // A pupil without a mark is closed at once with no Mark element; nothing is written to say
    // that he was present.
    if (mark == marks.end()) {
      xml += "/>\n";
      continue;
    }
    xml += ">\n    <Mark date=\"" + std::string(date) + "\" session=\"AM\" code=\"" +
           mark->second + "\"" + (mark->second == "L" ? " minutesLate=\"10\"" : "") +
           "/>\n  </Pupil>\n";
  }
  for (const DemoContact& c : contacts_) {
    xml += "  <Contact id=\"" + std::to_string(c.id) + "\" title=\"" + c.title +
           "\" forename=\"" + fixture::XmlEscape(c.forename) + "\" surname=\"" + fixture::XmlEscape(c.surname) +
           "\" responsibility=\"T\" homeEmail=\"" + fixture::XmlEscape(c.email) + "\">\n";
    // Pointers avoid copying the numbers. A number that is empty gets no Phone element at all.
    const std::pair<const char*, const std::string*> phones[] = {
        {"H", &c.home}, {"M", &c.mobile}, {"W", &c.work}};
    for (const auto& [location, number] : phones)
      if (!number->empty())
        xml += "    <Phone location=\"" + std::string(location) + "\" device=\"T\" number=\"" +
               Digits(*number) + "\"/>\n";
    xml += "    <Link pupil=\"" + c.pupilId + "\" priority=\"" + std::to_string(c.priority) +
           "\" relation=\"" + c.relation + "\" relationName=\"" + RelationName(c.relation) +
           "\" contactNumber=\"" + std::to_string(c.priority) + "\"/>\n  </Contact>\n";
  }
  for (const auto& [code, name] : std::vector<std::pair<const char*, const char*>>{
           {"/", "Present (AM)"},
           {"\\", "Present (PM)"},
           {"N", "No reason yet"},
           {"I", "Illness"},
           {"M", "Medical appointment"},
           {"O", "Unauthorised absence"},
           {"L", "Late before registers closed"}})
    xml += "  <Code code=\"" + std::string(code) + "\" description=\"" + name + "\"/>\n";
  int relationId = 0;
  for (const char* code : {"PAM", "PAF", "PAR"})
    xml += "  <Relation code=\"" + std::string(code) + "\" description=\"" + RelationName(code) +
           "\" id=\"" + std::to_string(++relationId) + "\"/>\n";
  return xml + "</FixtureSchool>\n";
}

// Gives bare INSERT statements without a transaction, which the caller adds, and an empty text
// when no pupil has a blocked number.
std::string DemoSchool::BlockedNumbersSql() const {
  std::string sql;
  for (const DemoPupil& p : pupils_)
    if (!p.blockedNumber.empty())
      sql += "INSERT INTO Restricted (StudentID, PhoneNo) VALUES (" + CmisFixture::Quote(p.id) +
             ", " + CmisFixture::Quote(Digits(p.blockedNumber)) + ");";
  return sql;
}

std::vector<DemoMark> DemoSchool::MarksOf(std::time_t day) const {
  std::tm tm{};
  localtime_r(&day, &tm);
  // The day of the year stays below 400, so no two dates share a seed: 31 December 2025 adds 50364
  // and 1 January 2026 adds 50400. The time of day plays no part.
  Random random(options_.seed * 1000003ULL + static_cast<unsigned>(tm.tm_year) * 400U +
                static_cast<unsigned>(tm.tm_yday));
  std::vector<int> order(pupils_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // A Fisher-Yates shuffle from the back. The groups split off below keep this order, so taking
  // from the front of one is a random choice.
  for (size_t i = order.size(); i > 1; --i)
    std::swap(order[i - 1], order[static_cast<size_t>(random.Below(static_cast<int>(i)))]);
  // Pupils without contacts and with blocked numbers are among the absent of every day
  // (one absence in forty and one in thirty, at least one of each), so that each day shows
  // what the program does with them; the rest are drawn from the others.
  std::vector<int> noContacts, blocked, others;
  for (int i : order) {
    const DemoPupil& p = pupils_[static_cast<size_t>(i)];
    (p.noContacts ? noContacts : !p.blockedNumber.empty() ? blocked : others).push_back(i);
  }
  // Absences come first when the school is small: with 20 pupils and the default 270 and 30, all
  // 20 are absent and none is late.
  const int absent = std::min<int>(options_.absent, static_cast<int>(order.size()));
  const int late = std::min<int>(options_.late, static_cast<int>(order.size()) - absent);
  std::vector<int> chosen;
  auto take = [&](const std::vector<int>& from, int wanted) {
    for (int k = 0; k < wanted && k < static_cast<int>(from.size()); ++k) chosen.push_back(from[k]);
  };
  // With 270 absent this takes 6 pupils without contacts and 9 with blocked numbers, leaving 285
  // of the 300 marks to the others. A single absence goes to a pupil without contacts, so the
  // blocked ones wait for a second.
  if (absent > 0) take(noContacts, std::max(1, absent / 40));
  if (absent > 1) take(blocked, std::max(1, absent / 30));
  take(others, absent + late - static_cast<int>(chosen.size()));
  std::vector<DemoMark> marks;
  for (size_t k = 0; k < chosen.size(); ++k) {
    const DemoPupil& p = pupils_[static_cast<size_t>(chosen[k])];
    // The place in the list decides: with 270 absent, entries 0 to 269 get an absence code and the
    // rest L. The two special groups were taken first, so they are absent and not late.
    const bool isLate = static_cast<int>(k) >= absent;
    marks.push_back({p.id, isLate ? "L" : random.Pick(kAbsenceCodes)});
  }
  return marks;
}

}  // namespace pv::demo

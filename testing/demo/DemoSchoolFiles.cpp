/*
 * Lays out a DemoSchool as CSV texts in memory, each paired with its file name; writing them to
 * disk is left to the caller. SeemisFiles() quotes its fields and VadideFiles() leaves them bare,
 * each through its own line helper. Both take the day's marks from MarksOf(), so the two shapes
 * agree on who is absent. Rows are built to the length of their heading, so a new column means
 * changing both.
 */
#include "testing/demo/DemoSchoolFiles.h"

#include <map>

namespace pv::demo {

namespace {

// Fields are written as they stand, so they must not contain a double quote; a comma is kept
// within its field.
std::string Quoted(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? ",\"" : "\"") + fields[i] + "\"";
  return line + "\r\n";
}

// Nothing marks where a field begins or ends but the comma, so no field may contain one.
std::string Plain(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
  return line + "\r\n";
}

// The day as "yyyy/mm/dd" (SEEMIS) or "ddmmyyyy" (the Vadide Zuzuze file names).
std::string DayText(std::time_t day, bool seemis) {
  std::tm tm{};
  localtime_r(&day, &tm);
  char text[32];
  if (seemis)
    std::strftime(text, sizeof text, "%Y/%m/%d", &tm);
  else
    std::strftime(text, sizeof text, "%d%m%Y", &tm);
  return text;
}

// The pointers lead into the school's own list and hold only as long as the school does. They keep
// its order, so priority 1 comes first.
std::vector<const DemoContact*> ContactsOf(const DemoSchool& school, const std::string& pupilId) {
  std::vector<const DemoContact*> found;
  for (const DemoContact& c : school.Contacts())
    if (c.pupilId == pupilId) found.push_back(&c);
  return found;
}

}  // namespace

DemoFiles SeemisFiles(const DemoSchool& school, std::time_t day) {
  // Five heading lines, then a line a contact; a pupil without one has a line of his own
  // with the contact's fields empty.
  std::string contacts = Quoted({"Report Date: " + DayText(day, true) + " 08:30"}) +
                         Quoted({"Parvisto contacts"}) + Quoted({"Demo School"}) +
                         Quoted({""}) +
                         Quoted({"Pupil", "Surname", "Forename", "Reg", "Year", "House", "Address",
                                 "Priority", "Relationship", "Title", "Surname", "Forename", "Home",
                                 "Mobile", "Email", "Work"});
  for (const DemoPupil& p : school.Pupils()) {
    const std::vector<std::string> pupil = {p.id,   p.surname, p.forename, p.form,
                                            std::to_string(p.year), DemoSchool::HouseName(p.house)};
    const std::vector<const DemoContact*> own = ContactsOf(school, p.id);
    if (own.empty()) {
      std::vector<std::string> line = pupil;
      // Ten empty fields stand for Address to Work, which with the pupil's six make the sixteen of
      // the heading.
      line.insert(line.end(), 10, "");
      contacts += Quoted(line);
    }
    for (const DemoContact* c : own) {
      std::vector<std::string> line = pupil;
      // The order follows the heading, with Work last after Email; the Vadide Zuzuze export has
      // Work before Mobile.
      line.insert(line.end(), {"1 Demo Road", std::to_string(c->priority), "Parent", c->title,
                               c->surname, c->forename, c->home, c->mobile, c->email, c->work});
      contacts += Quoted(line);
    }
  }
  std::string absences = Quoted({"Date: " + DayText(day, true)}) + Quoted({"Roll Call: 9:15"}) +
                         Quoted({"Demo School"}) + Quoted({"Absences"}) + Quoted({"Pupil", "Mark"});
  // Only pupils with a mark get a line, absent and late together, told apart by the code.
  for (const DemoMark& m : school.MarksOf(day)) absences += Quoted({m.pupilId, m.code});
  return {{"contacts.csv", contacts}, {"absences.txt", absences}};
}

DemoFiles VadideFiles(const DemoSchool& school, std::time_t day) {
  const std::string stamp = DayText(day, false);
  std::string pupils = "PupilId,Forename,Surname,Year,Reg,House,Dob,Upn\r\n";
  std::string parents =
      "PupilId,P1First,P1Last,P1Title,P1Home,P1Work,P1Mobile,P1Email,P1Rel,P1Resp,X,P2First,"
      "P2Last,P2Title,P2Home,P2Work,P2Mobile,P2Email,P2Rel,P2Resp,Y\r\n";
  for (const DemoPupil& p : school.Pupils()) {
    pupils += Plain({p.id, p.forename, p.surname, std::to_string(p.year), p.form,
                     DemoSchool::HouseName(p.house), "", ""});
    std::vector<std::string> line = {p.id};
    std::vector<const DemoContact*> own = ContactsOf(school, p.id);
    // Brings the list to exactly two entries, so each line has 21 fields: the id and two blocks of
    // ten, the second left empty for a lone contact.
    own.resize(2, nullptr);
    for (const DemoContact* c : own) {
      if (c)
        line.insert(line.end(), {c->forename, c->surname, c->title, c->home, c->work, c->mobile,
                                 c->email, c->priority == 1 ? "Mother" : "Father", "true", ""});
      else
        line.insert(line.end(), 10, "");
    }
    // The contacts are looked up again because own now always has two entries and can no longer
    // show that there were none. Such a pupil is left out of the parent export but stays in the
    // other two.
    if (!ContactsOf(school, p.id).empty()) parents += Plain(line);
  }
  // The exporter closes its pupil and parent exports with a line of its own, which is no
  // pupil's.
  pupils += "Total " + std::to_string(school.Pupils().size()) + "\r\n";
  parents += "Total\r\n";
  std::map<std::string, std::string> marks;
  for (const DemoMark& m : school.MarksOf(day)) marks[m.pupilId] = m.code;
  std::string registers = "PupilId,AM,PM\r\n";
  for (const DemoPupil& p : school.Pupils()) {
    const auto mark = marks.find(p.id);
    // Every pupil has a line here, unlike in the SEEMIS absences: a pupil without a mark is "/" in
    // the morning, and the afternoon is "\" even for the absent.
    registers += Plain({p.id, mark == marks.end() ? "/" : mark->second, "\\"});
  }
  return {{"ParvistoPupilExport_" + stamp + ".csv", pupils},
          {"ParvistoParentExport_" + stamp + ".csv", parents},
          {"ParvistoAttendanceRegisterExport_" + stamp + ".csv", registers}};
}

}  // namespace pv::demo

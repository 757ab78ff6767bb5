// The shape each MIS component gives the fixture school in.
#include <cctype>
#include <pugixml.hpp>

#include "testing/misstandins/MisStandIns.h"

namespace standin {

namespace {

using Row = std::vector<std::optional<std::string>>;

// Turns fixture text into a nullable column value: empty text becomes null and other text is kept,
// so a reader of the recordset can tell a missing house or leaving date from a filled one.
std::optional<std::string> OrNull(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The code of a pupil's session mark on the day, null when it has none.
std::optional<std::string> SessionMark(const fixture::Pupil& pupil, const std::string& day,
                                       const std::string& session) {
  // The first mark that fits both day and session wins, in the fixture's order. A mark whose code
  // is empty is still returned as empty text, so null means that no mark was found.
  for (const fixture::Mark& mark : pupil.marks)
    if (mark.IsOn(day) && mark.session == session) return mark.code;
  return std::nullopt;
}

// Tells a plain year number from a named year for Sims7StudentsXml: "7" passes, "Y7" and empty
// text do not. The cast is needed because isdigit is undefined for negative char values.
bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Appends one XML element to the text. Only the value is escaped, so the name has to be a valid
// tag already. An empty value still writes the opening and closing tags.
void Element(std::string& out, const char* name, const std::string& value) {
  out += std::string("<") + name + ">" + fixture::XmlEscape(value) + "</" + name + ">";
}

// Decides whether a pupil belongs to the group asked for. With type INDIVL the group id is a pupil
// id; with other types it is a registration group, where "ALL" or empty text takes in the whole
// school.
bool InGroup(const fixture::Pupil& pupil, const std::string& groupType,
             const std::string& groupId) {
  if (groupType == "INDIVL") return pupil.id == groupId;
  return groupId == "ALL" || groupId.empty() || pupil.reg == groupId;
}

// G2 keeps up to two contacts a pupil in blocks of twelve columns.
TextList G2Block(const fixture::Contact* contact, const fixture::Link* link) {
  // The twelve texts start empty and a missing contact returns them so, which keeps later columns
  // in their places. When a contact is given its link must be given too, since the link is read
  // without a check.
  TextList block(12);
  if (contact == nullptr) return block;
  block[0] = contact->id;
  block[1] = link->priority;
  // The relation's name is preferred and its code is the fallback. Columns 3 and 4 stay empty.
  block[2] = link->relationName.empty() ? link->relation : link->relationName;
  block[5] = contact->forename;
  block[6] = contact->surname;
  block[7] = contact->title;
  // Home numbers are gathered first because the block has two places for them. With three home
  // numbers the first two fill columns 8 and 9 and the third is dropped.
  std::vector<std::string> homes;
  for (const fixture::Phone& phone : contact->phones)
    if (phone.location == "H") homes.push_back(phone.number);
  if (!homes.empty()) block[8] = homes[0];
  if (homes.size() > 1) block[9] = homes[1];
  block[10] = contact->PhoneAt("M");
  block[11] = contact->PhoneAt("W");
  return block;
}

}  // namespace

// Builds one row per pupil, with the marks of the given day joined on as two extra columns. The
// values are listed in the same order as the column names below, because CTableRecordset finds a
// value by the position of its name.
std::unique_ptr<IAdoRecordset> SimsPupilRecordset(const fixture::School& school,
                                                  const std::string& day) {
  std::vector<Row> rows;
  for (const fixture::Pupil& p : school.pupils) {
    // SIMS .net names a single registration "On Roll".
    std::optional<std::string> rollMode;
    // The null flag is kept apart from the text, so an empty roll mode stays empty text while a
    // flagged one reaches the reader as null.
    if (!p.rollModeNull) rollMode = p.rollMode == "Single" ? "On Roll" : p.rollMode;
    rows.push_back({p.id, p.forename, p.surname, p.year, p.reg, OrNull(p.house), rollMode,
                    OrNull(p.leaving), OrNull(p.admission), SessionMark(p, day, "AM"),
                    SessionMark(p, day, "PM")});
  }
  return std::make_unique<CTableRecordset>(
      std::vector<std::string>{"person_id", "forename", "surname", "year_group", "reg_group",
                               "house_name", "roll_mode", "dateofleaving", "admission_number",
                               "studAM", "studPM"},
      std::move(rows));
}

// Builds one row per contact linked to the pupil. Only the two e-mail columns turn empty text into
// null; the others pass it on as empty text.
std::unique_ptr<IAdoRecordset> SimsContactRecordset(const fixture::School& school,
                                                    const std::string& pupilId) {
  std::vector<Row> rows;
  for (const auto& [c, link] : school.ContactsOf(pupilId))
    rows.push_back({c->id, c->responsibility, link->priority, link->relation, c->title, c->forename,
                    c->surname, OrNull(c->workEmail), OrNull(c->homeEmail)});
  return std::make_unique<CTableRecordset>(
      std::vector<std::string>{"person_id", "parental_responsibility", "priority", "relation_code",
                               "title", "forename", "surname", "work_email", "home_email"},
      std::move(rows));
}

// Reads the person's id out of the request and echoes it in the reply. An id that finds no contact
// still gets a well-formed reply, with an empty Telephones element.
std::string SimsTelephoneReply(const fixture::School& school, const std::string& request) {
  pugi::xml_document doc;
  std::string id;
  // pugixml hands back null handles when no Person or id exists, and these read as the default
  // text. A request that does not parse leaves the id empty as well.
  if (doc.load_string(request.c_str()))
    id = doc.select_node("//Person").node().attribute("id").as_string("");
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><IrboPerson_XmlGetTelephoneNumbersResponse>"
      "<Persons><Person id=\"" +
      fixture::XmlEscape(id) + "\"><Telephones>";
  if (const fixture::Contact* c = school.FindContact(id)) {
    for (const fixture::Phone& phone : c->phones) {
      out += "<Telephone>";
      Element(out, "Number", phone.number);
      Element(out, "Location", phone.location);
      Element(out, "Device", phone.device);
      out += "</Telephone>";
    }
  }
  out += "</Telephones></Person></Persons></IrboPerson_XmlGetTelephoneNumbersResponse>";
  return out;
}

std::string SimsAttendanceCodesReply(const fixture::School& school) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><IrboAttendance_XmlGetAttendanceCodesResponse>"
      "<AttendanceCodes>";
  for (const fixture::Code& code : school.codes) {
    out += "<AttendanceCode>";
    Element(out, "Code", code.code);
    Element(out, "Description", code.description);
    out += "</AttendanceCode>";
  }
  out += "</AttendanceCodes></IrboAttendance_XmlGetAttendanceCodesResponse>";
  return out;
}

// Writes the whole school as one XML text, one Student per line. Empty fields appear as empty
// elements, except that a null roll mode leaves its element out.
std::string Sims7StudentsXml(const fixture::School& school) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SIMSStudents><Students>\n";
  for (const fixture::Pupil& p : school.pupils) {
    out += "<Student>";
    Element(out, "PersonID", p.id);
    Element(out, "Forename", p.forename);
    Element(out, "Surname", p.surname);
    Element(out, "AdmissionNumber", p.admission);
    // A bare number gets the word in front, so "7" becomes "Year 7", while a named year such as
    // "R" is passed on unchanged.
    Element(out, "YearGroup", AllDigits(p.year) ? "Year " + p.year : p.year);
    Element(out, "RegGroup", p.reg);
    Element(out, "House", p.house);
    if (!p.rollModeNull) Element(out, "RollMode", p.rollMode);
    Element(out, "DateOfLeaving", p.leaving);
    Element(out, "ParentalSalutation", p.salutation);
    out += "</Student>\n";
  }
  out += "</Students></SIMSStudents>\n";
  return out;
}

// Gives fifteen columns per contact, and the blank texts hold places that the fixture does not
// fill. Columns are found by position, so a new value must replace a blank and not be inserted.
TextTable Sims7ParentData(const fixture::School& school, const std::string& pupilId) {
  TextTable table;
  for (const auto& [c, link] : school.ContactsOf(pupilId)) {
    table.push_back({c->responsibility == "T" ? "True" : "False", link->priority, c->forename,
                     c->surname, c->title, c->id, "",
                     link->relationName.empty() ? link->relation : link->relationName,
                     c->PhoneAt("H"), c->PhoneAt("W"), c->PhoneAt("M"), c->workEmail, c->homeEmail,
                     c->language, ""});
  }
  return table;
}

// Gives one row of nine columns for each session mark of the day. Pupils without such a mark add
// no row, so the table can be empty, which GetSessionMarks reports as no result.
TextTable Sims7SessionMarks(const fixture::School& school, const std::string& day,
                            const std::string& groupType, const std::string& groupId) {
  TextTable table;
  for (const fixture::Pupil& p : school.pupils) {
    if (!InGroup(p, groupType, groupId)) continue;
    for (const fixture::Mark& m : p.marks)
      if (m.IsOn(day) && !m.session.empty())
        table.push_back({m.code, "", m.session, p.id, m.comment, "", m.minutesLate, "", ""});
  }
  return table;
}

// Works like Sims7SessionMarks but takes marks that have a lesson. Lesson 0 asks for every lesson;
// another number is compared as text, so 3 matches "3" but not "03".
TextTable Sims7LessonMarks(const fixture::School& school, const std::string& day,
                           const std::string& groupType, const std::string& groupId, long lesson) {
  TextTable table;
  for (const fixture::Pupil& p : school.pupils) {
    if (!InGroup(p, groupType, groupId)) continue;
    for (const fixture::Mark& m : p.marks)
      if (m.IsOn(day) && !m.lesson.empty() && (lesson == 0 || m.lesson == std::to_string(lesson)))
        table.push_back({p.id, m.code, m.lesson, "", m.comment, m.minutesLate, m.teacher, m.room});
  }
  return table;
}

// Each row has 22 columns and only the first nine are filled. The width stays fixed so that
// readers can index the later columns.
TextTable G2PupilTable(const fixture::School& school) {
  TextTable table;
  for (const fixture::Pupil& p : school.pupils) {
    TextList row(22);
    row[0] = p.id;
    row[1] = p.forename;
    row[2] = p.surname;
    row[3] = p.admission;
    row[4] = p.year;
    row[5] = p.reg;
    row[6] = p.house;
    row[7] = p.rollMode;
    row[8] = p.leaving;
    table.push_back(row);
  }
  return table;
}

// Each row has 26 columns: the pupil's id at 0, the first contact at 1 to 12, an e-mail address at
// 13 and the second contact at 14 to 25.
TextTable G2ContactTable(const fixture::School& school) {
  TextTable table;
  for (const fixture::Pupil& p : school.pupils) {
    auto contacts = school.ContactsOf(p.id);
    // Contacts count in the order ContactsOf returns them, and a third or later one is ignored.
    // The size checks keep pupils with no contact or just one from reading past the end.
    const fixture::Contact* a = contacts.size() > 0 ? contacts[0].first : nullptr;
    const fixture::Contact* b = contacts.size() > 1 ? contacts[1].first : nullptr;
    TextList row;
    row.push_back(p.id);
    TextList blockA = G2Block(a, a ? contacts[0].second : nullptr);
    TextList blockB = G2Block(b, b ? contacts[1].second : nullptr);
    row.insert(row.end(), blockA.begin(), blockA.end());
    std::string email;
    // Only the first contact supplies the address: the home one, or the work one when that is
    // empty.
    if (a != nullptr) email = a->homeEmail.empty() ? a->workEmail : a->homeEmail;
    row.push_back(email);
    row.insert(row.end(), blockB.begin(), blockB.end());
    table.push_back(row);
  }
  return table;
}

TextTable G2AbsenceTable(const fixture::School& school, const std::string& codes,
                         const std::string& day) {
  TextTable table;
  // Turns the day round for the reply, so "2024-03-05" becomes "05/03/2024". Text that is not ten
  // characters long is passed on as it is.
  const std::string date =
      day.size() == 10 ? day.substr(8, 2) + "/" + day.substr(5, 2) + "/" + day.substr(0, 4) : day;
  // A mark counts when its code occurs somewhere in the codes text, so "N" is found in "NOU".
  // Empty codes are ruled out first because a search for empty text always succeeds.
  for (const fixture::Pupil& p : school.pupils)
    for (const fixture::Mark& m : p.marks)
      if (m.IsOn(day) && !m.session.empty() && !m.code.empty() &&
          codes.find(m.code) != std::string::npos)
        table.push_back({m.session, m.code, date, p.forename, p.surname, p.id});
  // An empty result is reported as a single row with a message in its first column, padded to the
  // same six columns as a real absence.
  if (table.empty()) table.push_back({"No absences found", "", "", "", "", ""});
  return table;
}

}  // namespace standin

// The Progresso helper's files, as the fake helper writes them from the fixture school.
#include "testing/fixtureschool/FixtureSchool.h"

namespace fixture {

namespace {

// Only the value is escaped; the name goes out as given and must already be a valid element name.
void Element(std::string& out, const char* name, const std::string& value) {
  out += std::string("    <") + name + ">" + XmlEscape(value) + "</" + name + ">\n";
}

}  // namespace

std::string ProgressoContactsXml(const School& school) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ParentContacts>\n";
  for (const Contact& c : school.contacts) {
    out += "  <Contact>\n";
    Element(out, "ContactID", c.id);
    Element(out, "Title", c.title);
    Element(out, "Surname", c.surname);
    Element(out, "Forename", c.forename);
    // The home address wins over the work one, and with neither the element is left out. The phone
    // elements below are written even when empty.
    if (!c.homeEmail.empty() || !c.workEmail.empty())
      Element(out, "EmailAddress", c.homeEmail.empty() ? c.workEmail : c.homeEmail);
    Element(out, "MobileNumber", c.PhoneAt("M"));
    Element(out, "PhoneNumber", c.PhoneAt("H"));
    std::string links;
    // The links run together in one text: a mother of two gives (Mother,1,P01)(Mother,1,P02). The
    // relation code stands in when the link has no relation name.
    for (const Link& l : c.links)
      links += "(" + (l.relationName.empty() ? l.relation : l.relationName) + "," +
               l.contactNumber + "," + l.pupil + ")";
    Element(out, "Relationship", links);
    out += "  </Contact>\n";
  }
  out += "</ParentContacts>\n";
  return out;
}

// Keeps the codes in the school's order and writes just the root element when there are none.
std::string ProgressoAttCodesXml(const School& school) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AttendanceCodes>\n";
  for (const Code& code : school.codes) {
    out += "  <AttendanceCode>\n";
    Element(out, "Code", code.code);
    Element(out, "Name", code.description);
    out += "  </AttendanceCode>\n";
  }
  out += "</AttendanceCodes>\n";
  return out;
}

}  // namespace fixture

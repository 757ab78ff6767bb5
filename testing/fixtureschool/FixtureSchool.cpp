/*
 * Turns one XML document into an in-memory School, which the lookups here then search, and
 * supplies the escaping for text going back out as XML. LoadSchool reads a file whole and hands
 * its text to ParseSchool, which fills a School of its own and passes it to the caller as the last
 * step. The lookups scan the vectors in document order and return pointers into them, so a result
 * holds only while that School lives and its vectors stay unchanged.
 */
#include "testing/fixtureschool/FixtureSchool.h"

#include <cstdlib>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

namespace fixture {

namespace {

// pugixml gives a null handle for an absent attribute, and as_string then yields the default. An
// absent attribute and an empty one therefore look the same to callers.
std::string Attr(const pugi::xml_node& node, const char* name) {
  return node.attribute(name).as_string("");
}

}  // namespace

std::string Contact::PhoneAt(const std::string& location) const {
  for (const Phone& phone : phones)
    if (phone.location == location && phone.device == "T") return phone.number;
  return std::string();
}

// Parsing does not check ids for uniqueness; with a duplicate the first pupil wins.
const Pupil* School::FindPupil(const std::string& id) const {
  for (const Pupil& pupil : pupils)
    if (pupil.id == id) return &pupil;
  return nullptr;
}

const Contact* School::FindContact(const std::string& id) const {
  for (const Contact& contact : contacts)
    if (contact.id == id) return &contact;
  return nullptr;
}

// Yields one pair a link, not one a contact: a contact with two links to the same pupil comes back
// twice.
std::vector<std::pair<const Contact*, const Link*>> School::ContactsOf(
    const std::string& pupilId) const {
  std::vector<std::pair<const Contact*, const Link*>> found;
  for (const Contact& contact : contacts)
    for (const Link& link : contact.links)
      if (link.pupil == pupilId) found.emplace_back(&contact, &link);
  return found;
}

// Both failures return before the final move, so the caller's school keeps its old content. error
// may be null, school may not.
bool ParseSchool(const std::string& xml, School* school, std::string* error) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_string(xml.c_str());
  if (!parsed) {
    if (error) *error = std::string("not well-formed: ") + parsed.description();
    return false;
  }
  pugi::xml_node root = doc.child("FixtureSchool");
  if (!root) {
    if (error) *error = "no FixtureSchool element";
    return false;
  }
  School out;
  out.name = Attr(root, "name");
  for (pugi::xml_node node : root.children("Pupil")) {
    Pupil p;
    p.id = Attr(node, "id");
    p.forename = Attr(node, "forename");
    p.surname = Attr(node, "surname");
    p.year = Attr(node, "year");
    p.reg = Attr(node, "reg");
    p.house = Attr(node, "house");
    // Tested on the attribute itself, because Attr would hide the difference: rollMode="" gives an
    // empty, non-null roll mode, while leaving it out sets the flag.
    p.rollModeNull = !node.attribute("rollMode");
    p.rollMode = Attr(node, "rollMode");
    p.leaving = Attr(node, "leaving");
    p.homeLanguage = Attr(node, "homeLanguage");
    p.homeLanguageName = Attr(node, "homeLanguageName");
    p.admission = Attr(node, "admission");
    p.salutation = Attr(node, "salutation");
    for (pugi::xml_node m : node.children("Mark")) {
      Mark mark;
      mark.date = Attr(m, "date");
      mark.session = Attr(m, "session");
      mark.lesson = Attr(m, "lesson");
      mark.code = Attr(m, "code");
      mark.comment = Attr(m, "comment");
      mark.minutesLate = Attr(m, "minutesLate");
      mark.teacher = Attr(m, "teacher");
      mark.room = Attr(m, "room");
      p.marks.push_back(mark);
    }
    out.pupils.push_back(p);
  }
  for (pugi::xml_node node : root.children("Contact")) {
    Contact c;
    c.id = Attr(node, "id");
    c.title = Attr(node, "title");
    c.forename = Attr(node, "forename");
    c.surname = Attr(node, "surname");
    c.responsibility = Attr(node, "responsibility");
    c.workEmail = Attr(node, "workEmail");
    c.homeEmail = Attr(node, "homeEmail");
    c.language = Attr(node, "language");
    // The braces fill the structs by position, here and for links, codes and relations, so the
    // order must follow the member order in the header.
    for (pugi::xml_node ph : node.children("Phone"))
      c.phones.push_back({Attr(ph, "location"), Attr(ph, "device"), Attr(ph, "number")});
    for (pugi::xml_node l : node.children("Link"))
      c.links.push_back({Attr(l, "pupil"), Attr(l, "priority"), Attr(l, "relation"),
                         Attr(l, "relationName"), Attr(l, "contactNumber")});
    out.contacts.push_back(c);
  }
  for (pugi::xml_node node : root.children("Code"))
    out.codes.push_back({Attr(node, "code"), Attr(node, "description")});
  for (pugi::xml_node node : root.children("Relation"))
    out.relations.push_back({Attr(node, "code"), Attr(node, "description"), Attr(node, "id")});
  if (pugi::xml_node lm = root.child("LessonMonitor"))
    for (pugi::xml_node s : lm.children("Setting")) out.lessonMonitor.push_back(s.text().get());
  for (pugi::xml_node node : root.children("Fault")) {
    Fault f;
    f.call = Attr(node, "call");
    f.action = Attr(node, "action");
    f.count = node.attribute("count") ? node.attribute("count").as_int(-1) : -1;
    // Base 0 takes the prefix into account: "16" and "0x10" both give 16, "010" gives 8, and an
    // absent code gives 0.
    f.code = static_cast<long>(std::strtoul(Attr(node, "code").c_str(), nullptr, 0));
    f.message = Attr(node, "message");
    f.source = Attr(node, "source");
    f.description = Attr(node, "description");
    for (pugi::xml_node t : node.children("Text")) f.row.push_back(t.text().get());
    out.faults.push_back(f);
  }
  *school = std::move(out);
  return true;
}

// An empty file opens well enough but fails in ParseSchool, which finds no document element in it.
bool LoadSchool(const std::string& path, School* school, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseSchool(text.str(), school, error);
}

// Works in one pass over the input, so the ampersands it writes are not escaped a second time.
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace fixture

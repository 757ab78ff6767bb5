/*
 * Builds schools as plain lists of pupils and contacts, and renders them in the XML layout of a
 * chosen helper program or of the REST service. A pupil refers to contacts by index into the
 * school's contact list, and the writers use those indexes unchecked. The builders therefore add a
 * contact before they link to it, and KeepFirstContacts trims the links along with the list.
 * WriteHelperFiles picks a writer by program name; the writer picks a layout by command, gathers
 * the body as text and has Document wrap it. The writers only read the school, so one school can
 * be rendered many times.
 */
#include "testing/helperschool/HelperSchool.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <tuple>

#include "testing/fixtureschool/FixtureSchool.h"

namespace pv::testing {

namespace {

// Each input character is looked at once, so the replacements are not escaped again. The standard
// school needs this: it has a surname with an ampersand and others with an apostrophe.
std::string Escape(const std::string& text) {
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

// <name>text</name>
std::string E(const std::string& name, const std::string& text) {
  return "<" + name + ">" + Escape(text) + "</" + name + ">";
}

// The leading space lets calls be chained straight after an element name or another attribute.
std::string A(const std::string& name, const std::string& text) {
  return " " + name + "=\"" + Escape(text) + "\"";
}

// The body is inserted as it stands, so it must be finished markup with its texts already escaped.
// With an empty dateGenerated the element is left out altogether, not written empty.
std::string Document(const std::string& root, const std::string& dateGenerated,
                     const std::string& body) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<" + root + ">";
  if (!dateGenerated.empty()) xml += E("DateGenerated", dateGenerated);
  return xml + body + "</" + root + ">\r\n";
}

// The writers loop pm over 0 and 1 and pass it here, so 0 selects the morning mark and 1 the
// afternoon one.
std::string Mark(const HelperPupil& p, bool pm) { return pm ? p.pm : p.am; }

// The command chooses both the file name and the root element. Anything other than "students" or
// "contacts" gives the session attendance.
HelperFiles DataShare(const HelperSchool& s, const std::string& command, const std::string& d) {
  std::string body;
  if (command == "students") {
    for (const HelperPupil& p : s.pupils)
      body += "<StudentBasic>" + E("studentId", p.id) + E("firstName", p.forename) +
              E("surname", p.surname) + E("currentClass", p.reg) + E("currentHouse", p.house) +
              E("currentyearGroup", p.year) + "</StudentBasic>";
    return {{"students.xml", Document("ArrayOfStudentBasic", d, body)}};
  }
  if (command == "contacts") {
    for (const HelperPupil& p : s.pupils) {
      // Writes one record for each pupil and contact pair, so a contact shared by two siblings
      // appears twice with the same contactId. The address comes from the pupil, as a
      // HelperContact has none.
      for (int index : p.contacts) {
        const HelperContact& c = s.contacts[index];
        std::string phones;
        // A number that is empty gets no Phone element, so a contact without numbers has an empty
        // phones list.
        if (!c.home.empty())
          phones += "<Phone>" + E("phoneNo", c.home) + E("telephoneType", "home") + "</Phone>";
        if (!c.mobile.empty())
          phones += "<Phone>" + E("phoneNo", c.mobile) + E("telephoneType", "mobile") + "</Phone>";
        if (!c.work.empty())
          phones += "<Phone>" + E("phoneNo", c.work) + E("telephoneType", "work") + "</Phone>";
        body += "<Studentcontacts>" + E("contactId", c.id) + E("studentId", p.id) +
                E("email", c.email) + E("firstName", c.forename) + E("surname", c.surname) +
                E("order", std::to_string(c.priority)) +
                E("parentResponsibility", c.responsibility ? "True" : "False") +
                E("relationship", c.relationship) + E("title", c.title) +
                E("isAddressAsPupil", "true") + "<phones>" + phones + "</phones>" +
                "<address><addressLines>" + E("line1", p.address) + E("postcode", p.postcode) +
                "</addressLines></address></Studentcontacts>";
      }
    }
    return {{"contacts.xml", Document("ArrayOfStudentcontacts", d, body)}};
  }
  // The outer loop runs over the sessions, so the morning marks of the whole school come before
  // the first afternoon mark. The date is a constant and does not follow d.
  for (int pm = 0; pm < 2; ++pm)
    for (const HelperPupil& p : s.pupils)
      body += "<SessionAttendance>" + E("attCode", Mark(p, pm)) + E("studentId", p.id) +
              E("date", "2024-03-07T00:00:00") + E("session", pm ? "PM" : "AM") +
              "</SessionAttendance>";
  return {{"attendancesessions.xml", Document("ArrayOfSessionAttendance", d, body)}};
}

// Here the class joins year and form, "7" and "A" giving "7A", and a pupil off roll is still
// listed, with the roll mode "Left".
HelperFiles ProgressoV1(const HelperSchool& s, const std::string& command, const std::string& d) {
  std::string body;
  if (command == "students") {
    for (const HelperPupil& p : s.pupils)
      body += "<StudentDetail>" + E("LearnerId", p.id) +
              E("RollMode", p.onRoll ? "On Roll" : "Left") + E("Surname", p.surname) +
              E("Forename", p.forename) + E("Year", p.year) + E("Class", p.year + p.reg) +
              E("AcademicHouse", p.house) + E("HomeAddress", p.address + " " + p.postcode) +
              "</StudentDetail>";
    return {{"StudentData.xml", Document("StudentData", d, body)}};
  }
  if (command == "contacts") {
    // Goes the other way round from the pupils' lists: for each contact it searches the pupils for
    // its index and writes the contact once, with its links in one text. In the standard school
    // the first contact gets (Mother,1,P01)(Mother,1,P02). A contact nobody links to is still
    // written, with an empty Relationship.
    for (size_t i = 0; i < s.contacts.size(); ++i) {
      const HelperContact& c = s.contacts[i];
      std::string links;
      for (const HelperPupil& p : s.pupils)
        for (int index : p.contacts)
          if (index == static_cast<int>(i))
            links += "(" + c.relationship + "," + std::to_string(c.priority) + "," + p.id + ")";
      body += "<Contact>" + E("ContactID", c.id) + E("Title", c.title) + E("Surname", c.surname) +
              E("Forename", c.forename) + E("EmailAddress", c.email) + E("MobileNumber", c.mobile) +
              E("PhoneNumber", c.home) + E("Relationship", links) + "</Contact>";
    }
    return {{"ParentContacts.xml", Document("ParentContacts", d, body)}};
  }
  // The outer loop runs over the pupils, so a pupil's morning and afternoon marks stand next to
  // each other.
  for (const HelperPupil& p : s.pupils)
    for (int pm = 0; pm < 2; ++pm)
      body += "<AttendanceMark>" + E("AttendanceCode", Mark(p, pm)) + E("LearnerId", p.id) +
              E("Session", pm ? "PM" : "AM") + E("Date", "2024-03-07") + "</AttendanceMark>";
  return {{"AttendanceMarks.xml", Document("AttendanceMarks", d, body)}};
}

// Puts the values in attributes of row elements instead of child elements. Address parts that a
// HelperPupil does not hold are written as empty attributes, so each row has the same set.
HelperFiles Scholarpack(const HelperSchool& s, const std::string& command, const std::string& d) {
  std::string body;
  if (command == "students") {
    for (const HelperPupil& p : s.pupils)
      body += "<row" + A("PUPILID", p.id) + A("ENROLMENTSTATUS", p.onRoll ? "C" : "L") +
              A("LEGALSURNAME", p.surname) + A("FORENAME", p.forename) + A("YEARGROUP", p.year) +
              A("CLASS", p.year + p.reg) + A("HOUSENAME", p.house) + A("SUBDWELLING", "") +
              A("DWELLING", "") + A("STREET", p.address) + A("LOCALITY", "") + A("TOWN", "") +
              A("POSTTOWN", "") + A("COUNTY", "") + A("ZIPCODE", p.postcode) + "/>";
    return {{"ScholarPackStudents.xml", Document("ScholarPackStudents", d, body)}};
  }
  if (command == "contacts") {
    for (const HelperPupil& p : s.pupils)
      for (int index : p.contacts) {
        const HelperContact& c = s.contacts[index];
        body += "<row" + A("RELATIONTOPUPIL", c.relationship) + A("CONTACTID", c.id) +
                A("PARENTALRESPONSIBILITY", c.responsibility ? "1" : "0") +
                A("LEGALSURNAME", c.surname) + A("FORENAME", c.forename) + A("TITLE", c.title) +
                A("SOSPRIORITY", std::to_string(c.priority)) + A("PUPILID", p.id) +
                A("TELEPHONENUMBER_MOBILE", c.mobile) + A("HOMEEMAIL", c.email) +
                A("TELEPHONENUMBER_WORK", c.work) + A("TELEPHONENUMBER_HOME", c.home) + "/>";
      }
    // The empty date makes Document leave DateGenerated out of this file, whatever d holds.
    return {{"ScholarPackContacts.xml", Document("ScholarPackContacts", "", body)}};
  }
  // Attendance is the one command here that gives two files, the morning first. The rows carry no
  // session of their own; it stands once, ahead of them, in each file.
  HelperFiles files;
  for (int pm = 0; pm < 2; ++pm) {
    std::string rows = E("Session", pm ? "PM" : "AM");
    for (const HelperPupil& p : s.pupils)
      rows += "<row" + A("CODE", Mark(p, pm)) + A("PUPILID", p.id) + "/>";
    files.push_back({std::string("ScholarPackAttendanceData") + (pm ? "PM" : "AM") + ".xml",
                     Document("ScholarPackAttendance", d, rows)});
  }
  return files;
}

// Contacts are nested inside their student, so the "students" command carries them as well, and
// any other command gives attendance. Surname and forename each go out twice, as the current and
// the legal name.
HelperFiles TeacherCentre(const HelperSchool& s, const std::string& command, const std::string& d) {
  std::string body;
  if (command == "students") {
    for (const HelperPupil& p : s.pupils) {
      std::string contacts;
      for (int index : p.contacts) {
        const HelperContact& c = s.contacts[index];
        contacts += "<Contact>" + E("MisId", c.id) + E("Title", c.title) +
                    E("Forenames", c.forename) + E("Surname", c.surname) +
                    E("Relationship", c.relationship) + E("Priority", std::to_string(c.priority)) +
                    E("ParentalResponsibility", c.responsibility ? "true" : "false") +
                    E("TelephoneHome", c.home) + E("TelephoneWork", c.work) +
                    E("TelephoneMobile", c.mobile) + E("Email", c.email) +
                    E("Address1", p.address) + E("Postcode", p.postcode) + "</Contact>";
      }
      body += "<Student>" + E("MisId", p.id) + E("Surname", p.surname) +
              E("Forenames", p.forename) + E("LegalSurname", p.surname) +
              E("LegalForename", p.forename) + E("CurrentNcYear", p.year) +
              E("Reg", p.year + p.reg) + "<Contacts>" + contacts + "</Contacts></Student>";
    }
    return {{"students.xml", Document("Students", d, body)}};
  }
  for (const HelperPupil& p : s.pupils)
    for (int pm = 0; pm < 2; ++pm)
      body += "<SessionAttendance>" + E("Mark", Mark(p, pm)) + E("PID", p.id) +
              E("Date", "2024-03-07") + E("Session", pm ? "PM" : "AM") + "</SessionAttendance>";
  return {{"attendance.xml", Document("Attendance", d, body)}};
}

}  // namespace

// Works in two passes: the first flattens the links into helper contacts and a sortable list, the
// second builds the pupils and hands them their indexes. Every pupil is made on roll with the same
// address, whatever the fixture's roll mode says.
HelperSchool HelperSchool::FromFixture(const fixture::School& school, const std::string& day) {
  HelperSchool s;
  // One helper contact a link: the helpers' files give the relationship and order per pupil.
  std::vector<std::tuple<std::string, int, int>> links;  // pupil, priority, contact index
  for (const fixture::Contact& c : school.contacts)
    for (const fixture::Link& link : c.links) {
      // A priority that is empty or not a number becomes 0 and so sorts ahead of 1.
      const int priority = std::atoi(link.priority.c_str());
      // A contact linked to two pupils becomes two entries with the same id, each with its own
      // relationship and priority. The braces fill HelperContact by position.
      s.contacts.push_back({c.id, c.title, c.forename, c.surname, link.relationName,
                            c.PhoneAt("H"), c.PhoneAt("M"), c.PhoneAt("W"),
                            c.homeEmail.empty() ? c.workEmail : c.homeEmail,
                            c.responsibility == "T", priority});
      // The index is taken after the push, so it names the entry just added.
      links.emplace_back(link.pupil, priority, static_cast<int>(s.contacts.size()) - 1);
    }
  // Tuples compare from left to right: pupil, then priority, then index. Links of equal priority
  // thus keep the fixture's order, since the indexes rise in that order.
  std::sort(links.begin(), links.end());
  for (const fixture::Pupil& p : school.pupils) {
    // The helpers' files give the class as year and form letters together ("9" + "D"); the
    // fixture's registration group already holds both ("9D").
    const std::string form = p.reg.rfind(p.year, 0) == 0 ? p.reg.substr(p.year.size()) : p.reg;
    // The last two values are the marks for a pupil present all day; the loop below replaces them
    // where the fixture has a mark. Since form has lost the year, writers that join year and reg
    // get "9D" again and not "99D".
    HelperPupil pupil{p.id, p.forename, p.surname, p.year, form, p.house, true,
                      "1 Demo Road", "AB1 2CD", {}, "/", "\\"};
    // A mark dated "today" counts for any day asked for. Lesson marks without a session change
    // nothing, and if a session has several marks for the day the last one wins.
    for (const fixture::Mark& m : p.marks) {
      if (!m.IsOn(day)) continue;
      if (m.session == "AM") pupil.am = m.code;
      if (m.session == "PM") pupil.pm = m.code;
    }
    // Going through the sorted list gives each pupil's contacts in priority order. A link to an
    // unknown pupil id matches nobody, but its contact stays in the school.
    for (const auto& [pupilId, priority, index] : links)
      if (pupilId == p.id) pupil.contacts.push_back(index);
    s.pupils.push_back(pupil);
  }
  return s;
}

// The cases differ on purpose from pupil to pupil, and the ids and indexes follow the order of the
// calls. Adding a contact at the end leaves existing indexes alone; inserting one earlier shifts
// those after it, which the named variables absorb here but a number written elsewhere would not.
HelperSchool HelperSchool::Standard() {
  HelperSchool s;
  // Returns the new contact's index, which the pupils below store. It stays right when the vector
  // grows, as a pointer would not.
  auto contact = [&s](HelperContact c) {
    s.contacts.push_back(std::move(c));
    return static_cast<int>(s.contacts.size()) - 1;
  };
  const int mum = contact({"C01", "Mrs", "Anne", "Smith", "Mother", "01632 960001", "07700 900001",
                           "", "anne@example.org", true, 1});
  const int dad = contact({"C02", "Mr", "Bob", "Smith", "Father", "01632 960002", "07700 900002",
                           "01632 960102", "", true, 2});
  const int gran =
      contact({"C03", "Mrs", "Gwen", "Doe", "Grandmother", "", "07700 900003", "", "", true, 1});
  const int obrien = contact({"C04", "Ms", "Mary-Jo", "O'Brien", "Mother", "01632 960004",
                              "07700 900004", "", "mary&jo@example.org", true, 1});
  const int third =
      contact({"C05", "Mr", "Tom", "Hill", "Uncle", "", "07700 900005", "", "", false, 3});
  const int first = contact({"C06", "Mrs", "Ada", "Hill", "Mother", "01632 960006", "07700 900006",
                             "", "ada@example.org", true, 1});
  const int aunt =
      contact({"C07", "Ms", "Kim", "Lee", "Aunt", "", "07700 900007", "", "", true, 2});
  const int other = contact(
      {"C08", "Mr", "Lou", "Park", "Father", "01632 960008", "07700 900008", "", "", true, 1});
  auto pupil = [&s](HelperPupil p) { s.pupils.push_back(std::move(p)); };
  pupil({"P01",
         "Amy",
         "Smith",
         "7",
         "A",
         "Red",
         true,
         "1 High Street",
         "AB1 2CD",
         {mum, dad},
         "N",
         "N"});
  pupil({"P02",
         "Ben",
         "Smith",
         "9",
         "B",
         "Red",
         true,
         "1 High Street",
         "AB1 2CD",
         {mum, dad},
         "/",
         "N"});
  pupil({"P03", "Cara", "Jones", "7", "A", "Blue", true, "2 Low Road", "AB1 3CD", {}, "O", "/"});
  // The empty surname still goes through the writers, which put out an empty element or attribute
  // for it.
  pupil({"P04", "Dan", "", "8", "C", "Blue", true, "3 Mill Lane", "AB1 4CD", {gran}, "N", "/"});
  pupil({"P05",
         "Eve",
         "Gone",
         "8",
         "C",
         "Green",
         false,
         "4 Mill Lane",
         "AB1 5CD",
         {other},
         "N",
         "/"});
  pupil({"P06",
         "Fred",
         "O'Brien",
         "10",
         "A",
         "Green",
         true,
         "5 Church Row",
         "AB1 6CD",
         {obrien},
         "N",
         "/"});
  pupil({"P07",
         "Gina",
         "Marks & Spencer",
         "10",
         "B",
         "Red",
         true,
         "6 Church Row",
         "AB1 7CD",
         {other},
         "L",
         "/"});
  pupil({"P08",
         "Harry",
         "Late",
         "11",
         "A",
         "Blue",
         true,
         "7 Church Row",
         "AB1 8CD",
         {aunt},
         "/",
         "L"});
  // The contacts are listed with priority 3 before priority 1, so list order and priority order
  // disagree here. Code that takes the first entry gets the uncle, not the mother.
  pupil({"P09",
         "Ivy",
         "Hill",
         "11",
         "B",
         "Green",
         true,
         "8 Church Row",
         "AB1 9CD",
         {third, first},
         "N",
         "N"});
  const char* names[][2] = {{"Jack", "Ward"}, {"Kate", "Ward"}, {"Liam", "Ross"},
                            {"Mia", "Ross"},  {"Ned", "Ford"},  {"Ola", "Ford"}};
  // Gives P10 to P15. The bound must match the number of names above, and the six pupils share one
  // contact with P08.
  for (int i = 0; i < 6; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "P%02d", 10 + i);
    pupil({id,
           names[i][0],
           names[i][1],
           "7",
           "B",
           "Red",
           true,
           "9 Bank Street",
           "AB2 1CD",
           {aunt},
           "/",
           "\\"});
  }
  return s;
}

// Cuts from the end only, so the indexes that remain still point at the same contacts and need no
// renumbering. With n = 1 the standard school's P01 goes from contacts 0 and 1 to 0 alone, and
// P04, linked to 2, is left with none.
void HelperSchool::KeepFirstContacts(size_t n) {
  // Without this limit a large n would make resize add blank contacts.
  n = std::min(contacts.size(), n);
  contacts.resize(n);
  for (HelperPupil& pupil : pupils) {
    std::vector<int> links;
    for (int index : pupil.contacts)
      if (static_cast<size_t>(index) < n) links.push_back(index);
    pupil.contacts = links;
  }
}

// Everything follows from the counter, so the same count gives the same school each time. A count
// of zero or less gives an empty one.
HelperSchool HelperSchool::Generated(int pupils) {
  HelperSchool s;
  for (int i = 0; i < pupils; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "G%05d", i);
    // Pupil i owns the contacts 2i and 2i + 1, which is also where they land in the vector. Pupil
    // 3 gets K000006 and K000007 at indexes 6 and 7, with priorities 1 and 2.
    for (int c = 0; c < 2; ++c) {
      char cid[16], mobile[32];
      std::snprintf(cid, sizeof cid, "K%06d", 2 * i + c);
      std::snprintf(mobile, sizeof mobile, "07700 9%05d", 2 * i + c);
      s.contacts.push_back({cid, c ? "Mr" : "Mrs", c ? "Parent" : "Carer",
                            "Surname" + std::to_string(i), c ? "Father" : "Mother", "01632 960000",
                            mobile, "", "p@example.org", true, c + 1});
    }
    // Years run from 7 to 11 and forms from A to D; pupil 3 is in year 10, form D. As 5 and 4
    // share no factor, the first twenty pupils cover each pairing of year and form once.
    s.pupils.push_back({id,
                        "Forename",
                        "Surname" + std::to_string(i),
                        std::to_string(7 + i % 5),
                        std::string(1, static_cast<char>('A' + i % 4)),
                        "House",
                        true,
                        std::to_string(i) + " Long Road",
                        "AB1 1AA",
                        {2 * i, 2 * i + 1},
                        i % 10 == 0 ? "N" : "/",
                        "\\"});
  }
  return s;
}

// The program name must match exactly, case included; an unknown one gives an empty list and no
// error. An unknown command is not refused but gets the writer's attendance files.
HelperFiles WriteHelperFiles(const HelperSchool& school, const std::string& program,
                             const std::string& command, const std::string& dateGenerated) {
  if (program == "Delmarek") return DataShare(school, command, dateGenerated);
  if (program == "Fennimor") return ProgressoV1(school, command, dateGenerated);
  if (program == "Gaskolin") return Scholarpack(school, command, dateGenerated);
  if (program == "Halvaret") return TeacherCentre(school, command, dateGenerated);
  return {};
}

// Returns one reply as text, with no file name. The kinds "learners" and "contacts" have their own
// layouts, and any other value gives the session marks.
std::string ProgressoRestXml(const HelperSchool& s, const std::string& kind, const std::string& d) {
  std::string body;
  if (kind == "learners") {
    for (const HelperPupil& p : s.pupils) {
      std::string phones, contacts;
      for (int index : p.contacts) {
        const HelperContact& c = s.contacts[index];
        contacts += "<Contactdetail>" + E("ContactId", c.id) + E("Title", c.title) +
                    E("ForeName", c.forename) + E("SurName", c.surname) +
                    E("Relationship", c.relationship) + E("Priority", std::to_string(c.priority)) +
                    E("ParentalResponsibility", c.responsibility ? "true" : "false") +
                    "</Contactdetail>";
      }
      // The learner's own phone is borrowed from the first contact in the list, and only its home
      // number is used. P09's first contact has none, so that learner gets an empty PhoneDetails
      // although the second contact has a home number. The check for an empty list must come
      // first, as front needs an element.
      if (!p.contacts.empty()) {
        const HelperContact& c = s.contacts[p.contacts.front()];
        if (!c.home.empty())
          phones += "<Phonedetail>" + E("Type", "H") + E("Number", c.home) + E("PhoneId", "1") +
                    "</Phonedetail>";
      }
      body += "<V2ProgressoLearners>" + E("LearnerCode", p.id) +
              E("EnrolementStatus", p.onRoll ? "C" : "L") + E("Surname", p.surname) +
              E("Forename", p.forename) + E("Year", p.year) + E("RegGroup", p.year + p.reg) +
              E("AcademicHouse", p.house) + "<PhoneDetails>" + phones + "</PhoneDetails>" +
              "<ContactDetails>" + contacts + "</ContactDetails></V2ProgressoLearners>";
    }
    return Document("ArrayOfV2ProgressoLearners", d, body);
  }
  if (kind == "contacts") {
    // Walks the school's contacts and not the pupils' links, so a shared contact appears once and
    // an unlinked one is included. WorkEmail is made up from the id and is filled even where Email
    // is empty.
    for (const HelperContact& c : s.contacts) {
      std::string phones;
      if (!c.home.empty())
        phones += "<ContactsPhonedetail>" + E("Type", "Home") + E("Number", c.home) +
                  "</ContactsPhonedetail>";
      if (!c.mobile.empty())
        phones += "<ContactsPhonedetail>" + E("Type", "Mobile") + E("Number", c.mobile) +
                  "</ContactsPhonedetail>";
      if (!c.work.empty())
        phones += "<ContactsPhonedetail>" + E("Type", "Work") + E("Number", c.work) +
                  "</ContactsPhonedetail>";
      body += "<V2Contact>" + E("ContactId", c.id) + E("Email", c.email) +
              E("WorkEmail", "work." + c.id + "@example.org") + "<PhoneDetails>" + phones +
              "</PhoneDetails></V2Contact>";
    }
    return Document("ArrayOfV2Contact", d, body);
  }
  // Morning marks for the whole school come first, then the afternoon ones. MinutesLate is "0" for
  // every mark, late ones included.
  for (int pm = 0; pm < 2; ++pm)
    for (const HelperPupil& p : s.pupils)
      body += "<V2SessionMarks>" + E("AttendanceCode", Mark(p, pm)) + E("LearnerCode", p.id) +
              E("Session", pm ? "PM" : "AM") + E("Date", "2024-03-07") + E("MinutesLate", "0") +
              "</V2SessionMarks>";
  return Document("ArrayOfV2SessionMarks", d, body);
}

// Uses the local time zone, so the date changes at local midnight and not at midnight UTC. A date
// such as 07/03/2024 takes 10 characters and its terminator, which fits the 16 of the buffer.
std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%d/%m/%Y", &local);
  return text;
}

}  // namespace pv::testing

// A test school held in one XML file: its pupils with their marks, the contacts and their
// links to pupils, attendance and relationship codes, the Lesson Monitor settings and the
// faults the stand-ins raise. Every MIS stand-in derives its own shape from it.
//
// <FixtureSchool name="...">
//   <Pupil id="" forename="" surname="" year="" reg="" house="" rollMode="" leaving=""
//          homeLanguage="URD" homeLanguageName="Urdu" admission="" salutation="">
//     <Mark date="2026-12-17|today" session="AM" code="N" comment="" minutesLate=""/>
//     <Mark date="today" lesson="1" code="L" comment="" minutesLate="" teacher="" room=""/>
//   </Pupil>
//   <Contact id="" title="" forename="" surname="" responsibility="T" workEmail=""
//            homeEmail="" language="">
//     <Phone location="H" device="T" number=""/>
//     <Link pupil="" priority="1" relation="PAM" relationName="Mother" contactNumber="1"/>
//   </Contact>
//   <Code code="N" description="No reason"/>
//   <Relation code="PAM" description="Mother" id="1"/>
//   <LessonMonitor><Setting>5</Setting> ... eight settings</LessonMonitor>
//   <Fault call="sims7.GetXmlStudents" action="general-exception" count="1"/>
// </FixtureSchool>
//
// An attribute left out reads as empty; a pupil without rollMode has a null roll mode.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fixture {

struct Mark {
  std::string date;     // "yyyy-mm-dd", or "today" for whatever day it is asked on
  std::string session;  // "AM" or "PM" for a session mark
  std::string lesson;   // the lesson name for a lesson mark
  std::string code;
  std::string comment;
  std::string minutesLate;
  std::string teacher;
  std::string room;
  bool IsOn(const std::string& day) const { return date == "today" || date == day; }
};

struct Pupil {
  std::string id, forename, surname, year, reg, house;
  std::string rollMode;
  bool rollModeNull = false;
  std::string leaving;  // "yyyy-mm-ddT00:00:00", or empty
  std::string homeLanguage, homeLanguageName, admission, salutation;
  std::vector<Mark> marks;
};

struct Phone {
  std::string location, device, number;
};

struct Link {
  std::string pupil, priority, relation, relationName, contactNumber;
};

struct Contact {
  std::string id, title, forename, surname, responsibility, workEmail, homeEmail, language;
  std::vector<Phone> phones;
  std::vector<Link> links;
  // The first number of that location on a telephone device, "" when none.
  std::string PhoneAt(const std::string& location) const;
};

struct Code {
  std::string code, description;
};

struct Relation {
  std::string code, description, id;
};

// A failure a stand-in raises: on the call named (component "." method), `count` times
// (-1: always), once `after` calls of that name have passed (0: from the first). Actions:
// "com-error" (code, message, source, description), "no-result",
// "general-exception", "refuse-login", "error-row" (row: the texts put before the
// table's rows), "out-of-memory", "other", "cut" (the SIMS 7 pupil document ends in the
// middle); the fake helper knows "hang" and "broken".
struct Fault {
  std::string call;
  std::string action;
  int count = -1;
  int after = 0;
  long code = 0;
  std::string message, source, description;
  std::vector<std::string> row;
};

struct School {
  std::string name;
  std::vector<Pupil> pupils;
  std::vector<Contact> contacts;
  std::vector<Code> codes;
  std::vector<Relation> relations;
  std::vector<std::string> lessonMonitor;
  std::vector<Fault> faults;

  const Pupil* FindPupil(const std::string& id) const;
  // The contacts linked to a pupil, with the link, in the file's order.
  std::vector<std::pair<const Contact*, const Link*>> ContactsOf(const std::string& pupilId) const;
  const Contact* FindContact(const std::string& id) const;
};

// false, with the reason, when the file cannot be read or is not a fixture school.
bool LoadSchool(const std::string& path, School* school, std::string* error);
bool ParseSchool(const std::string& xml, School* school, std::string* error);

// The files the Progresso helper writes: ParentContacts.xml and AttendanceCodes.xml.
std::string ProgressoContactsXml(const School& school);
std::string ProgressoAttCodesXml(const School& school);

// Escapes a text for an XML element or attribute.
std::string XmlEscape(const std::string& text);

}  // namespace fixture

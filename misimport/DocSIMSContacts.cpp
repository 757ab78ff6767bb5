// The parent contacts of one pupil from the SIMS .net objects: up to three new log-ins
// when SIMS does not answer, the priority or relationship rule that picks two contacts,
// their numbers from SIMS's telephone reply, and the pupil's call-list row.
#include <cstdlib>

#include "core/ParvistoPDoc.h"
#include "mis/SIMS.h"
#include "mis/SIMSReconnect.h"
#include "misimport/WriteBackDays.h"
#include "misimport/ContactRowWriter.h"
#include "misimport/SimsContacts.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"

namespace {

// The match is exact and case-sensitive, and an empty code is not listed. The caller passes the
// code as SIMS gives it, without CleanString, so a stray space or a lower-case letter drops the
// contact.
bool InRelationshipList(const std::string& code) {
  for (const char* listed : {"PAR", "PAM", "PAF", "FOS", "STP", "GRD", "GRP", "CAR"})
    if (code == listed) return true;
  return false;
}

// Provisional fills the same name fields as First, but taking one does not set firstFlag, so a
// priority 1 contact on a later row still replaces it.
enum class Role { First, Second, Provisional };

}  // namespace

// Fills m_SIMSPhones for one person. False means that SIMS failed; a valid list with no Telephone
// element returns true with every record blank. The records are blanked before the reply is looked
// at, so a failure never leaves the previous person's numbers behind.
bool CParvistoPDoc::ReadSIMSSQLPhoneNumbers(const std::optional<std::string>& reply) {
  for (ThreeStringRecord& phone : m_SIMSPhones) phone = ThreeStringRecord();
  CXmlDocument document = CreateXMLDocument();
  // No reply, or one that is not a telephone list, is SIMS failing, not a person
  // without numbers.
  if (!reply || !document.LoadXML(*reply)) return false;
  int n = 0;
  for (const CXmlNode& telephone : document.GetElementsByTagName("Telephone")) {
    // n is the next free record, so the sixth Telephone element finds n at 5 and is only logged.
    // The loop goes on, so that each number left out is named in the log.
    if (n >= kSimsPhoneCapacity) {
      // Only five numbers are kept for a person.
      WriteLog("Telephone number skipped (more than five): " + telephone.ChildText("Location") +
               " " + telephone.ChildText("Number"));
      continue;
    }
    // The children may come in any order, and one that is missing leaves its field blank. One is
    // the number, Two the location and Three the device, which is what the contact code tests.
    ThreeStringRecord& record = m_SIMSPhones[n++];
    for (const CXmlNode& child : telephone.Children()) {
      if (!child.IsElement()) continue;
      const std::string name = child.Name();
      if (name == "Number")
        record.One = child.Text();
      else if (name == "Location")
        record.Two = child.Text();
      else if (name == "Device")
        record.Three = child.Text();
    }
    WriteLog(record.Two + " " + record.One);
  }
  return true;
}

namespace misimport {

// Returns false when SIMS could not be reached or a contact's telephone reply failed. why is
// written only in the second case, so the caller must put its general text there first. A pupil id
// that is not a whole number returns true with an empty record.
bool AskSimsNetContacts(CParvistoPDoc& doc, const std::string& recId, PupilContactRecord* out,
                        std::string* why) {
  PupilContactRecord& c = *out;
  // The record starts blank on each call, so the call made again after a new log-in does not build
  // on an earlier attempt.
  c = PupilContactRecord();
  int firstFlag = 0;
  CSIMS& sims = doc.GetSIMS();
  // A contact whose numbers SIMS did not give: the pupil's contacts did not come, as a
  // row without them would be called as one without numbers.
  bool phonesFailed = false;

  // Copies the contact on the current SIMS row into the fields of its role, so it must run before
  // NextContactRow moves on. Second has name, relationship, mobile and work fields of its own;
  // DayPhone and Email are shared by all roles.
  auto take = [&](Role role) {
    const std::string title = doc.CleanString(sims.GetContactTitle(), 0);
    const std::string first = doc.CleanString(sims.GetContactForename(), 0);
    const std::string last = doc.CleanString(sims.GetContactSurname(), 0);
    const std::string relation = doc.CleanString(sims.GetContactRelationCode(), 0);
    if (role == Role::Second) {
      c.ContactTitle2 = title;
      c.ContactFirstName2 = first;
      c.ContactLastName2 = last;
    } else {
      c.ContactTitle = title;
      c.ContactFirstName = first;
      c.ContactLastName = last;
    }
    // Work comes before home. A first contact's address replaces one already kept, while the other
    // roles fill only an empty Email: a second contact read first with home address A gives way to
    // a first contact with work address B.
    if (doc.IgnoreEmail == 0) {
      const std::string work = doc.CleanString(sims.GetContactWorkEmail(), 0);
      const std::string home = doc.CleanString(sims.GetContactHomeEmail(), 0);
      if (role == Role::First) {
        if (!work.empty())
          c.Email = work;
        else if (!home.empty())
          c.Email = home;
      } else if (c.Email.empty()) {
        c.Email = work.empty() ? home : work;
      }
    }
    if (role == Role::First) {
      c.Relationship1 = relation;
      c.Relationship2.clear();
    } else if (role == Role::Second) {
      c.Relationship2 = relation;
    } else {
      c.Relationship1 = relation;
    }
    const std::string contactId = sims.GetContactPersonID();
    // An id that cannot be asked for counts as a contact without numbers, not as SIMS failing, so
    // phonesFailed stays as it was. The records are blanked here because ReadSIMSSQLPhoneNumbers,
    // which otherwise does it, is not called.
    if (!IsWholeNumber(contactId)) {
      doc.WriteLog("Telephone numbers not asked: the contact id '" + contactId +
                   "' is not a whole number");
      for (ThreeStringRecord& phone : doc.m_SIMSPhones) phone = ThreeStringRecord();
    } else if (!doc.ReadSIMSSQLPhoneNumbers(
                   sims.GetTelephoneNumbers(contactId, doc.m_nSIMSLoginHandle))) {
      doc.WriteLog("SIMS did not answer for the telephone numbers of contact " + contactId +
                   " of pupil " + recId);
      phonesFailed = true;
    }
    for (const ThreeStringRecord& phone : doc.m_SIMSPhones) {
      // Only device T counts, and the length is taken before cleaning: "123" is dropped and "1234"
      // kept.
      if (phone.Three != "T" || phone.One.size() <= 3) continue;
      const std::string number = doc.CleanString(phone.One, 0);
      if (phone.Two == "H" && doc.IgnoreHomNos == 0) {
        // A first contact's home number replaces the one held; another role's only fills a gap.
        // For W and M the last matching number of the contact wins.
        if (role == Role::First || c.DayPhone.empty()) c.DayPhone = number;
      } else if (phone.Two == "W" && doc.IgnoreDayNos == 0) {
        (role == Role::Second ? c.Phone5 : c.Phone4) = number;
      } else if (phone.Two == "M" && doc.IgnoreMobNos == 0) {
        (role == Role::Second ? c.Phone3 : c.Phone2) = number;
      }
    }
  };

  if (!IsWholeNumber(recId)) {
    // SIMS would be asked for person 0, whose contacts are not this pupil's.
    doc.WriteLog("Contacts not read from SIMS: the pupil id '" + recId + "' is not a whole number");
    return true;
  }
  // After a new log-in the whole read starts again. The recursion ends when ReconnectToSIMS
  // returns false, and that false becomes the result.
  if (sims.GetParentalContacts(std::atol(recId.c_str()), doc.m_nSIMSLoginHandle) != 1)
    return ReconnectToSIMS(doc) && AskSimsNetContacts(doc, recId, out, why);
  // A continue in this loop jumps to the NextContactRow test, so a skipped row still moves on to
  // the next.
  do {
    const std::string priority = sims.GetContactPriority();
    if (doc.ParResp == 0) {
      const std::string responsibility = sims.GetContactParentalResponsibility();
      if (responsibility != "T") continue;
      // With priorities 2, 3, 1, all with responsibility T and different forenames, the first row
      // becomes Second, the next Provisional, and the last replaces the provisional one as First.
      // A slot counts as taken by its surname, so a second contact with an empty surname can be
      // overwritten.
      if (firstFlag == 0 && priority == "1") {
        take(Role::First);
        firstFlag = 1;
      } else if (c.ContactLastName2.empty()) {
        take(Role::Second);
      } else if (firstFlag == 0 &&
                 doc.CleanString(sims.GetContactForename(), 0) != c.ContactFirstName2) {
        take(Role::Provisional);
      }
    } else {
      if (!InRelationshipList(sims.GetContactRelationCode())) continue;
      if (priority == "1" && firstFlag == 0) {
        take(Role::First);
        firstFlag = 1;
      } else if (std::strtol(priority.c_str(), nullptr, 10) <= 2 && c.ContactLastName2.empty()) {
        take(Role::Second);
      }
    }
  } while (sims.NextContactRow() == 0);
  if (phonesFailed && why != nullptr)
    *why = "SIMS did not answer for the telephone numbers of the contacts of pupil " + recId;
  return !phonesFailed;
}

// Contacts already made for the pupil are handed back without asking SIMS. Otherwise the answer,
// good or failed, is kept through KeepContacts with its reason.
bool ReadSimsContacts(CParvistoPDoc& doc, const std::string& recId,
                      CFetchStep::Contacts* contacts) {
  if (const CFetchStep::Contacts* made = CFetchStep::MadeContacts(recId)) {
    *contacts = *made;
    return true;
  }
  *contacts = CFetchStep::Contacts();
  if (CFetchStep::Writing()) {
    // A command's write step holds the shared database: SIMS is not asked there.
    doc.WriteLog("The contacts of pupil " + recId +
                 " were not asked of SIMS before the write: they are read at the next press");
    return false;
  }
  // Set before the call because AskSimsNetContacts replaces it only when telephone numbers failed.
  std::string why = "SIMS did not answer for the contacts of pupil " + recId;
  const bool answered =
      doc.SIMSAttendance7 != 0
          ? AskSims7Contacts(doc, recId, &contacts->record, &contacts->motherTongue)
          : AskSimsNetContacts(doc, recId, &contacts->record, &why);
  const PupilContactRecord& c = contacts->record;
  // Only the four names decide this: a contact with a number but no name still counts as none.
  contacts->none = c.ContactFirstName.empty() && c.ContactLastName.empty() &&
                   c.ContactFirstName2.empty() && c.ContactLastName2.empty();
  CFetchStep::KeepContacts(recId, *contacts, !answered, why);
  return answered;
}

}  // namespace misimport

void CParvistoPDoc::GetParentContactDataSIMS(const std::string& recId, const std::string& surname,
                                             const std::string& forename, const std::string& yrReg,
                                             const std::string& yr, const std::string& reg,
                                             const std::string& session, const std::string& marks,
                                             const std::string& parRecId, int existingRow,
                                             const std::string& house,
                                             const std::string& language) {
  CFetchStep::Contacts contacts;
  misimport::ReadSimsContacts(*this, recId, &contacts);
  // With Language at 0 the pupil's language text is not parsed at all.
  const long languageValue = Language == 0 ? 0 : misimport::StrictInteger(language);
  misimport::WriteContactRow(
      *this, {recId, surname, forename, yrReg, yr, reg, session, marks, parRecId, house, language},
      contacts.record, languageValue, "", existingRow, false);
}

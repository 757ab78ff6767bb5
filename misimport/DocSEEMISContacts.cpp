// Contacts from SEEMISParent: the pupil-keyed layout (one row per pupil, two contacts)
// and the contact-keyed layout (one row per contact, named by the pupil's Temp2 row).
#include <string>

#include "core/ParvistoPDoc.h"
#include "misimport/ContactRowWriter.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

namespace {

// Turns SEEMISParent rows into one PupilContactRecord and hands it to misimport::WriteContactRow
// for the call list. AddStudentFromSEEMISParent finds one row by the pupil's id and takes both
// contacts from it; AddStudentFromSEEMISContacts finds up to two contacts by their own ids and
// uses the Par1 columns of each. Both apply the ParResp and Ignore settings, and both move the
// second contact into first place when the first gives no name. Describe and ChooseEmail come
// after the numbers and relationships are settled, since their labels are made from them. The
// pupil's row is written even when no contact was found.
const char* const kSEEMISParentColumns =
    "SELECT [RecID],[Par1FirstName],[Par1LastName],[Par1Title],[Par1HomeNo], [Par1MobileNo], "
    "[Par1WorkNo], [Par1Email], [Par1Rel],[Par2FirstName],[Par2LastName],[Par2Title],"
    "[Par2HomeNo], [Par2MobileNo], [Par2WorkNo], [Par2Email], [Par2Rel] FROM [SEEMISParent] ";

// Column positions of the query above.
enum {
  // The order must match the select list exactly, as these values are used as column indexes.
  // Adding a column means changing both at the same place.
  kRecID,
  kP1First,
  kP1Last,
  kP1Title,
  kP1Home,
  kP1Mobile,
  kP1Work,
  kP1Email,
  kP1Rel,
  kP2First,
  kP2Last,
  kP2Title,
  kP2Home,
  kP2Mobile,
  kP2Work,
  kP2Email,
  kP2Rel,
  // Comes to 17, the id and eight columns for each of two contacts, and sizes the array that a row
  // is copied into.
  kColumns
};

// The phone descriptions from the two relationships and the numbers present.
void Describe(CParvistoPDoc& doc, PupilContactRecord& c, const std::string& name1,
              const std::string& name2) {
  // MakePhoneDescription works on six texts in one array. The five phone texts are cleared first
  // so that no old label survives; the sixth, for the address, is passed in but not copied back,
  // as ChooseEmail sets it.
  std::string out[6] = {c.Phone1Desc, c.Phone2Desc, c.Phone3Desc,
                        c.Phone4Desc, c.Phone5Desc, c.EmailDesc};
  for (int i = 0; i < 5; ++i) out[i].clear();
  // The lengths are passed, not the numbers themselves: an absent number gives 0 and one of eleven
  // characters gives 11.
  doc.MakePhoneDescription(name1, name2, static_cast<int>(c.DayPhone.size()),
                           static_cast<int>(c.Phone2.size()), static_cast<int>(c.Phone3.size()),
                           static_cast<int>(c.Phone4.size()), static_cast<int>(c.Phone5.size()), 0,
                           0, 0, 0, out);
  c.Phone1Desc = out[0];
  c.Phone2Desc = out[1];
  c.Phone3Desc = out[2];
  c.Phone4Desc = out[3];
  c.Phone5Desc = out[4];
}

// The address of the first contact that has one, described by its relationship.
void ChooseEmail(PupilContactRecord& c) {
  // With Relationship1 "Mother" the label becomes "Mother Email". When neither contact has an
  // address, both fields are left as they were.
  if (!c.Email1.empty()) {
    c.Email = c.Email1;
    c.EmailDesc = c.Relationship1 + " Email";
  } else if (!c.Email2.empty()) {
    c.Email = c.Email2;
    c.EmailDesc = c.Relationship2 + " Email";
  }
}

// The values are placed by position, so their order here has to follow the members of
// PupilRowArgs.
misimport::PupilRowArgs Args(const std::string& recId, const std::string& surname,
                             const std::string& forename, const std::string& yrReg,
                             const std::string& yr, const std::string& reg,
                             const std::string& session, const std::string& mark,
                             const std::string& parentRecId, const std::string& house,
                             const std::string& language) {
  return {recId, surname, forename, yrReg, yr, reg, session, mark, parentRecId, house, language};
}

}  // namespace

// Builds the record in a local variable, so the document's own m_PupilContact is not touched. A
// pupil without a row in SEEMISParent goes to the writer with an empty record.
void CParvistoPDoc::AddStudentFromSEEMISParent(
    const std::string& recId, const std::string& surname, const std::string& forename,
    const std::string& yrReg, const std::string& yr, const std::string& reg,
    const std::string& session, const std::string& mark, const std::string& parentRecId, int update,
    const std::string& house, const std::string& language) {
  PupilContactRecord c;
  long languageValue = misimport::StrictInteger(language);
  OdbcSession* local = GetLocalSession();
  OdbcQuery query;
  std::string v[kColumns];
  bool found = false;
  if (local != nullptr &&
      SUCCEEDED(query.Open(*local, std::string(kSEEMISParentColumns) + "WHERE RecID=?",
                           {OdbcParam::Text(CleanString(recId, 0))})) &&
      query.MoveFirst() == S_OK) {
    // All columns are copied before the query is closed, so the choices below work on plain texts.
    for (int i = 0; i < kColumns; ++i) v[i] = query.GetText(static_cast<size_t>(i));
    found = true;
  }
  query.Close();
  if (found) {
    c.Relationship1 = v[kP1Rel];
    c.Relationship2 = v[kP2Rel];
    std::string name2;
    // For any other ParResp the names, numbers and addresses stay empty and only the relationships
    // are carried over.
    if (ParResp == 0 || ParResp == 1) {
      c.ContactTitle = v[kP1Title];
      c.ContactFirstName = v[kP1First];
      c.ContactLastName = v[kP1Last];
      // The record's places are fixed: DayPhone is the first contact's home number, Phone2 and
      // Phone3 are the two mobiles, Phone4 and Phone5 the two work numbers. An ignored kind is
      // simply never filled.
      if (IgnoreHomNos == 0) c.DayPhone = v[kP1Home];
      if (IgnoreDayNos == 0) c.Phone4 = v[kP1Work];
      if (IgnoreMobNos == 0) c.Phone2 = v[kP1Mobile];
      if (IgnoreEmail == 0) c.Email1 = v[kP1Email];
      // The title counts as part of the name here: a contact with only "Mrs" stays in first place.
      if ((c.ContactTitle + c.ContactFirstName + c.ContactLastName).empty()) {
        // A first contact without names gives its place to the second; the home number
        // stays the first contact's.
        c.ContactTitle = v[kP2Title];
        c.ContactFirstName = v[kP2First];
        c.ContactLastName = v[kP2Last];
        // Assigned even when the kind is ignored or the value is empty, so that no number of the
        // first contact stays under the second one's name.
        c.Phone4 = IgnoreDayNos == 0 ? v[kP2Work] : std::string();
        c.Phone2 = IgnoreMobNos == 0 ? v[kP2Mobile] : std::string();
        c.Email1 = IgnoreEmail == 0 ? v[kP2Email] : std::string();
        // The relationship moves along with the contact, so that the labels made below speak of
        // the right person.
        c.Relationship1 = v[kP2Rel];
        c.Relationship2.clear();
      } else {
        c.ContactTitle2 = v[kP2Title];
        c.ContactFirstName2 = v[kP2First];
        c.ContactLastName2 = v[kP2Last];
        if (IgnoreDayNos == 0) c.Phone5 = v[kP2Work];
        if (IgnoreMobNos == 0) c.Phone3 = v[kP2Mobile];
        if (IgnoreEmail == 0) c.Email2 = v[kP2Email];
      }
    }
    // The suffixes keep two contacts of the same relationship apart, as in "Guardian 1" and
    // "Guardian 2".
    Describe(*this, c, c.Relationship1 + " 1", c.Relationship2 + " 2");
    ChooseEmail(c);
    if (Language == 0) languageValue = 0;
  }
  misimport::WriteContactRow(
      *this,
      Args(recId, surname, forename, yrReg, yr, reg, session, mark, parentRecId, house, language),
      c, languageValue, "-", update);
}

// Works in m_PupilContact, which is shared by the document, so it is cleared first and holds this
// pupil's contact afterwards. parentRecId names the contact that should come first.
void CParvistoPDoc::AddStudentFromSEEMISContacts(
    const std::string& recId, const std::string& surname, const std::string& forename,
    const std::string& yrReg, const std::string& yr, const std::string& reg,
    const std::string& session, const std::string& mark, const std::string& parentRecId,
    const std::string& parentRecId2, int update, const std::string& house,
    const std::string& language) {
  ClearPupilContact();
  PupilContactRecord& c = m_PupilContact;
  long languageValue = misimport::StrictInteger(language);
  struct Slot {
    std::string first, last, title, home, mobile, work, email, rel;
  } a, b;
  struct Row {
    std::string recId;
    Slot slot;
  };
  std::vector<Row> rows;
  OdbcSession* local = GetLocalSession();
  OdbcQuery query;
  if (local != nullptr &&
      SUCCEEDED(query.Open(*local, std::string(kSEEMISParentColumns) + "WHERE RecID=? OR RecID=?",
                           {OdbcParam::Text(CleanString(parentRecId, 0)),
                            OdbcParam::Text(CleanString(parentRecId2, 0))}))) {
    for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
      Row row;
      row.recId = query.GetText(kRecID);
      // Filled by position, in the order of Slot's members: first, last, title, home, mobile,
      // work, email, relationship.
      row.slot = {query.GetText(kP1First), query.GetText(kP1Last),   query.GetText(kP1Title),
                  query.GetText(kP1Home),  query.GetText(kP1Mobile), query.GetText(kP1Work),
                  query.GetText(kP1Email), query.GetText(kP1Rel)};
      rows.push_back(row);
    }
  }
  query.Close();
  // The database names no order: the row of the pupil's first contact is taken first.
  const std::string first = CleanString(parentRecId, 0);
  // Moves the first contact's row to the front if it is not there already. When no row has that
  // id, the order of the database stands.
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].recId == first && rows[0].recId != first) {
      std::swap(rows[0], rows[i]);
      break;
    }
  }
  const bool any = !rows.empty();
  // A row goes into a until a has a last name, and into b after that. The record is worked out
  // again after each row, so with two rows the second pass sees both contacts and settles the
  // result.
  for (const Row& row : rows) {
    (a.last.empty() ? a : b) = row.slot;
    // ParResp 0 takes any contact, 1 only one that has a relationship, and other values take none.
    auto usable = [this](const Slot& s) {
      return ParResp == 0 || (ParResp == 1 && !s.rel.empty());
    };
    if (usable(a)) {
      c.Relationship1 = a.rel;
      c.ContactTitle = a.title;
      c.ContactFirstName = a.first;
      c.ContactLastName = a.last;
      if (IgnoreHomNos == 0) c.DayPhone = a.home;
      if (IgnoreDayNos == 0) c.Phone4 = a.work;
      if (IgnoreMobNos == 0) c.Phone2 = a.mobile;
      if (IgnoreEmail == 0) c.Email1 = a.email;
    }
    if (!usable(b)) {
      Describe(*this, c, c.Relationship1 + " 1", c.Relationship2 + " 2");
    } else if ((c.ContactTitle + c.ContactFirstName + c.ContactLastName).empty()) {
      // Reached, for instance, with ParResp 1 when the first contact has a last name but no
      // relationship: it was passed over above, so the second contact takes the first place.
      c.Relationship1 = b.rel;
      c.ContactTitle = b.title;
      c.ContactFirstName = b.first;
      c.ContactLastName = b.last;
      c.Phone4 = IgnoreDayNos == 0 ? b.work : std::string();
      c.Phone2 = IgnoreMobNos == 0 ? b.mobile : std::string();
      c.Email1 = IgnoreEmail == 0 ? b.email : std::string();
      // Nobody is left in second place, so its relationship is cleared and the second label is
      // given without one.
      c.Relationship2.clear();
      Describe(*this, c, c.Relationship1 + " 1", " 2");
    } else {
      c.Relationship2 = b.rel;
      c.ContactTitle2 = b.title;
      c.ContactFirstName2 = b.first;
      c.ContactLastName2 = b.last;
      if (IgnoreDayNos == 0) c.Phone5 = b.work;
      if (IgnoreMobNos == 0) c.Phone3 = b.mobile;
      if (IgnoreEmail == 0) c.Email2 = b.email;
      Describe(*this, c, c.Relationship1 + " 1", c.Relationship2 + " 2");
    }
    ChooseEmail(c);
  }
  if (any && Language == 0) languageValue = 0;
  misimport::WriteContactRow(
      *this,
      Args(recId, surname, forename, yrReg, yr, reg, session, mark, parentRecId, house, language),
      c, languageValue, "-", update);
}

/*
 * Builds one pupil's CurrentDay row from the contact rows staged for its two contact ids.
 * WriteContactPair clears the document's m_PupilContact, lets ReadSlots fill it, then turns it
 * into an INSERT or an UPDATE. ReadSlots keeps the rows in two slots and calls Choose after every
 * row, so the record builds up over the passes. That shared record carries the chosen names and
 * numbers from the reading to the statement; only the language comes back by reference.
 */
#include "mis/ContactPair.h"

#include <cctype>

#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

namespace mis {

namespace {

// One staged contact row, its texts already cleaned. A slot that no row has filled has order 0 and
// an empty rel, so under ParResp 1 neither rule accepts it.
struct Slot {
  std::string recId, first, last, title, home, mobile, work, email, rel;
  int order = 0;
};

// Takes an optional sign and then at least one digit: "-3" passes, while "-", an empty text, " 3"
// and "3.5" do not. The size of the number is not checked.
bool IsWholeNumber(const std::string& text) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i >= text.size()) return false;
  for (; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// ParResp 0 accepts every slot, even an unfilled one; a value other than 0 and 1 accepts none.
// Under 1 the rule decides: a contact of order 3 with a relationship fails kContactOrder but
// passes kRelationship.
bool Usable(const CParvistoPDoc* doc, const Slot& slot, PairRule rule) {
  if (doc->ParResp == 0) return true;
  if (doc->ParResp != 1) return false;
  return rule == PairRule::kContactOrder ? slot.order == 1 || slot.order == 2 : !slot.rel.empty();
}

// Works from the lengths of the numbers in the record, so Choose must have stored the numbers
// before it calls this.
void Describe(CParvistoPDoc* doc, PupilContactRecord& r, const std::string& name1,
              const std::string& name2) {
  // Filled with the present texts first, so an entry the call does not set goes back unchanged.
  std::string out[6] = {r.Phone1Desc, r.Phone2Desc, r.Phone3Desc,
                        r.Phone4Desc, r.Phone5Desc, r.EmailDesc};
  doc->MakePhoneDescription(name1, name2, static_cast<int>(r.DayPhone.size()),
                            static_cast<int>(r.Phone2.size()), static_cast<int>(r.Phone3.size()),
                            static_cast<int>(r.Phone4.size()), static_cast<int>(r.Phone5.size()), 0,
                            0, 0, 0, out);
  r.Phone1Desc = out[0];
  r.Phone2Desc = out[1];
  r.Phone3Desc = out[2];
  r.Phone4Desc = out[3];
  r.Phone5Desc = out[4];
  r.EmailDesc = out[5];
}

// Steps taken after every row, from both slots as they stand.
void Choose(CParvistoPDoc* doc, const Slot& a, const Slot& b, PairRule rule,
            std::string& language) {
  PupilContactRecord& r = doc->m_PupilContact;
  const bool aUsable = Usable(doc, a, rule);
  const bool bUsable = Usable(doc, b, rule);
  // Under this rule both relationships are stored even for a slot that is not usable.
  if (rule == PairRule::kContactOrder) {
    r.Relationship1 = a.rel;
    r.Relationship2 = b.rel;
  }
  if (aUsable) {
    if (rule == PairRule::kRelationship) r.Relationship1 = a.rel;
    r.ContactTitle = a.title;
    r.ContactFirstName = a.first;
    r.ContactLastName = a.last;
    // A number is taken when its switch is 0; otherwise the field stays as it stood before this
    // pass.
    if (doc->IgnoreHomNos == 0) r.DayPhone = a.home;
    if (doc->IgnoreDayNos == 0) r.Phone4 = a.work;
    if (doc->IgnoreMobNos == 0) r.Phone2 = a.mobile;
    if (doc->IgnoreEmail == 0) r.Email1 = a.email;
  }
  // Example under ParResp 1 and kContactOrder, rows of order 3 and then 1: after the first row
  // neither slot is usable and this branch runs; after the second, b is usable while the record
  // has no names, so b goes into the first place.
  if (!bUsable) {
    Describe(doc, r, r.Relationship1 + " 1", r.Relationship2 + " 2");
  } else if (r.ContactTitle.empty() && r.ContactFirstName.empty() && r.ContactLastName.empty()) {
    // No first contact: the second moves up into its place.
    r.Relationship1 = rule == PairRule::kContactOrder ? r.Relationship2 : b.rel;
    r.Relationship2.clear();
    r.ContactTitle = b.title;
    r.ContactFirstName = b.first;
    r.ContactLastName = b.last;
    if (doc->IgnoreDayNos == 0) r.Phone4 = b.work;
    if (doc->IgnoreMobNos == 0) r.Phone2 = b.mobile;
    if (doc->IgnoreEmail == 0) r.Email1 = b.email;
    Describe(doc, r, r.Relationship1 + " 1", " 2");
  } else {
    if (rule == PairRule::kRelationship) r.Relationship2 = b.rel;
    r.ContactTitle2 = b.title;
    r.ContactFirstName2 = b.first;
    r.ContactLastName2 = b.last;
    if (doc->IgnoreDayNos == 0) r.Phone5 = b.work;
    if (doc->IgnoreMobNos == 0) r.Phone3 = b.mobile;
    if (doc->IgnoreEmail == 0) r.Email2 = b.email;
    Describe(doc, r, r.Relationship1 + " 1", r.Relationship2 + " 2");
  }
  // The first contact's address wins over the second's. This must follow the calls of Describe,
  // which also write EmailDesc.
  if (!r.Email1.empty()) {
    r.Email = r.Email1;
    r.EmailDesc = r.Relationship1 + " Email";
  } else if (!r.Email2.empty()) {
    r.Email = r.Email2;
    r.EmailDesc = r.Relationship2 + " Email";
  }
  // Runs only when a row was read: without one the caller's language stands, even when the
  // document's Language is 0.
  if (doc->Language == 0) language = "0";
}

void ReadSlots(CParvistoPDoc* doc, const ContactPairArgs& args, PairRule rule,
               std::string& language) {
  // Without a session, or when the query fails, the record stays as it was cleared, and the caller
  // still goes on to write the pupil's row.
  OdbcSession* session = doc->GetLocalSession();
  if (session == nullptr) return;
  OdbcQuery query;
  const std::string sql =
      "SELECT [RecID],[Par1FirstName],[Par1LastName],[Par1Title],[Par1HomeNo], [Par1MobileNo], "
      "[Par1WorkNo], [Par1Email], [Par1Rel],[Par1ContactNo] FROM [SEEMISParent] WHERE RecID='" +
      doc->CleanString(args.firstContactId, 0) + "' OR RecID='" +
      doc->CleanString(args.secondContactId, 0) + "'";
  if (FAILED(query.Open(*session, sql))) return;
  Slot a, b;
  // Any result other than S_OK ends the reading, the end of the rows and an error alike; what
  // Choose has stored until then stays.
  for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
    // Values staged by other writers are cleaned here too: they stand in quotes below.
    Slot& s = a.last.empty() ? a : b;
    s = Slot();
    s.recId = doc->CleanString(query.GetText(0), 0);
    s.first = doc->CleanString(query.GetText(1), 0);
    s.last = doc->CleanString(query.GetText(2), 0);
    s.title = doc->CleanString(query.GetText(3), 0);
    s.home = doc->CleanString(query.GetText(4), 0);
    s.mobile = doc->CleanString(query.GetText(5), 0);
    s.work = doc->CleanString(query.GetText(6), 0);
    s.email = doc->CleanString(query.GetText(7), 0);
    s.rel = doc->CleanString(query.GetText(8), 0);
    s.order = query.GetInt(9);
    Choose(doc, a, b, rule, language);
  }
}

}  // namespace

bool WriteContactPair(CParvistoPDoc* doc, const ContactPairArgs& args, PairRule rule) {
  // Must come before ReadSlots: Choose looks for names in the record to tell whether the first
  // place is taken, and those of the pupil before would count.
  doc->ClearPupilContact();
  const std::string motherTongue = "-";
  std::string language = args.language;
  ReadSlots(doc, args, rule, language);
  const PupilContactRecord& r = doc->m_PupilContact;
  // For the values from args only; the contact texts in the record were cleaned as they were read.
  auto c = [doc](const std::string& v) { return doc->CleanString(v, 0); };
  std::string sql, logged;
  if (args.update == 0) {
    // The language number stands in the statement without quotes.
    if (!IsWholeNumber(language)) {
      doc->WriteLog("Student/Parent data not written, language is not a number: '" + c(language) +
                    "' for " + c(args.recId));
      return false;
    }
    // Only the value list, kept apart so that the log can show it without the column names. Its
    // order must match the column list below, item for item.
    logged = "(0,'" + c(args.recId) + "','" + c(args.surname) + "','" + c(args.forename) + "','" +
             c(args.yrReg) + "','" + c(args.yr) + "','" + c(args.reg) + "','" + c(args.session) +
             "','" + r.Relationship1 + "','" + doc->m_strSchID + "','" + r.ContactTitle + "','" +
             r.ContactFirstName + "','" + r.ContactLastName + "','" + r.ContactTitle2 + "','" +
             r.ContactFirstName2 + "','" + r.ContactLastName2 + "','" + r.DayPhone + "','" +
             r.Phone2 + "','" + r.Phone3 + "','" + r.Phone4 + "','" + r.Phone5 + "','" + r.Email +
             "','" + c(args.marks) + "',0,0,0,0,0,'" + r.Relationship2 + "','" +
             c(args.firstContactId) + "','" + c(args.house) + "'," + language + ",'" +
             r.Phone1Desc + "','" + r.Phone2Desc + "','" + r.Phone3Desc + "','" + r.Phone4Desc +
             "','" + r.Phone5Desc + "','" + r.EmailDesc + "','" + motherTongue + "')";
    sql =
        "INSERT INTO CurrentDay ([CallID],[RecID],[Surname],[Forename],[Yr_Reg],[Yr],[Reg],"
        "[Session],[Relationship1], [SchoolID], [ContactTitle],[ContactFirstName],"
        "[ContactLastName],[ContactTitle2],[ContactFirstName2],[ContactLastName2],[DayPhone],"
        "[Phone2],[Phone3],[Phone4],[Phone5],[Email], [Marks], [Block1], [Block2], [Block3], "
        "[Block4], [Block5], [Relationship2],[ParRecID],[House], [Language],[Phone1Desc],"
        "[Phone2Desc],[Phone3Desc],[Phone4Desc],[Phone5Desc],[EmailDesc],[MotherTongue]) VALUES " +
        logged;
  } else {
    // The update leaves the language and both relationships of the row alone, which is why the
    // number check above is for the insert only. This first part is not logged; the log starts at
    // ContactLastName2.
    const std::string first =
        "UPDATE CurrentDay SET [ContactTitle]='" + r.ContactTitle + "',[ContactFirstName]='" +
        r.ContactFirstName + "',[ContactLastName]='" + r.ContactLastName + "',[ContactTitle2]='" +
        r.ContactTitle2 + "',[ContactFirstName2]='" + r.ContactFirstName2 + "',[Phone1Desc]='" +
        r.Phone1Desc + "',[Phone2Desc]='" + r.Phone2Desc + "',[Phone3Desc]='" + r.Phone3Desc +
        "',[Phone4Desc]='" + r.Phone4Desc + "',[Phone5Desc]='" + r.Phone5Desc + "',[EmailDesc]='" +
        r.EmailDesc + "',";
    logged = "[ContactLastName2]='" + r.ContactLastName2 + "',[DayPhone]='" + r.DayPhone +
             "',[Phone2]='" + r.Phone2 + "',[Phone3]='" + r.Phone3 + "',[Phone4]='" + r.Phone4 +
             "',[Phone5]='" + r.Phone5 + "',[Email]='" + r.Email +
             "', [Block1]=0, [Block2]=0,[Block3]=0,[Block4]=0,[Block5]=0 WHERE [RecID]='" +
             c(args.recId) + "'";
    sql = first + logged;
  }
  doc->WriteLog("Student/Parent data: " + logged);
  if (FAILED(doc->GetCurrentDayTable().ExecuteSQL(sql))) return false;
  // Reached only after the statement succeeded, so a failed write leaves the pupil's selection
  // untouched.
  doc->SetStudentSelected(args.recId, 1);
  return true;
}

}  // namespace mis

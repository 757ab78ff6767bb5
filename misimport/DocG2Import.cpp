// Integris G2: the pupil table into Temp2 and the parent-contact table into SEEMISParent
// (one row per pupil), both from the G2 link.
#include <cstdlib>

#include "core/ParvistoPDoc.h"
#include "mis/ExportDlg.h"
#include "misimport/G2Link.h"
#include "misimport/G2Tables.h"
#include "misimport/LanguageNumber.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"

namespace {

using misimport::BeginsNoCase;
using misimport::Column;

constexpr size_t kPupilColumns = 22;
// Block reads up to offset 11 from its start, so the second contact, starting at 14, ends in
// column 25; 26 columns is the least that holds both.
constexpr size_t kContactColumns = 26;

// Leaves the result in the CurrentDay table's m_hr as well as returning it, so m_hr reflects just
// the latest statement. Without a local session it gives E_FAIL, which callers handle like a
// failed statement.
HRESULT Run(CParvistoPDoc& doc, const std::string& sql, const std::vector<OdbcParam>& params) {
  OdbcSession* session = doc.GetLocalSession();
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  table.m_hr = session != nullptr ? session->ExecuteSQL(sql, params) : E_FAIL;
  return table.m_hr;
}

// Joins the values without outer quotes or escaping: a and b with the separator "','" give a','b,
// and the caller adds the first and last quote. The result goes to the log and is not run as SQL.
std::string Quoted(const std::vector<std::string>& values, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) out += (i ? separator : "") + values[i];
  return out;
}

// The pupil import's report of a failed call to the link.
void ReportPupilFailure(CParvistoPDoc& doc, const MisFailure& failure) {
  // A COM error is logged without a box, a missing file or disk error shows a box without a log
  // line, and the other kinds do both. The result code is chosen by the caller.
  switch (failure.kind) {
    case MisFailureKind::ComError:
      doc.WriteLog("com error (GetTempStudentDataG2): " + failure.message);
      break;
    case MisFailureKind::OutOfMemory: {
      const int code = doc.MessageBox("Out of memory.", "Parvisto", MB_OK | MB_ICONERROR);
      const std::string text =
          "Memory exception detected (GetTempStudentDataG2). Code: " + std::to_string(code);
      doc.MessageBox(text, "Parvisto", MB_OK);
      doc.WriteLog(text);
      break;
    }
    case MisFailureKind::FileNotFound: doc.MessageBox("File not found", "Parvisto", MB_OK); break;
    case MisFailureKind::DiskError:
      doc.MessageBox("A disk error has occurred", "Parvisto", MB_OK);
      break;
    case MisFailureKind::Resource: {
      const std::string text =
          "Resource Exception occured while logging into G2 - " + failure.message;
      doc.MessageBox(text, "Parvisto", MB_OK);
      doc.WriteLog(text);
      break;
    }
    default: {
      const std::string text =
          "General Exception occured while logging into G2 - " + failure.message;
      doc.MessageBox(text, "Parvisto", MB_OK);
      doc.WriteLog(text);
      break;
    }
  }
}

// The order of the fields matters: Block fills them by position, so a field moved here must move
// there too.
struct G2Contact {
  std::string priority, relationship, first, last, title, home1, home2, mobile, work;
};

// Offsets count from start, and 0, 3 and 4 are not read. With start 1 the priority comes from
// column 2, the names from 6 and 7 and the work number from 12; with start 14 they come from 15,
// 19, 20 and 25.
G2Contact Block(CParvistoPDoc& doc, const TextList& row, size_t start) {
  auto at = [&](size_t offset) { return doc.CleanString(Column(row, start + offset), 0); };
  return {at(1), at(2), at(5), at(6), at(7), at(8), at(9), at(10), at(11)};
}

}  // namespace

// Fetches the whole table first, then stages it row by row in one transaction. Nothing here
// deletes from Temp2, so rows of pupils absent from the G2 table stay as they were.
int CParvistoPDoc::GetTempStudentDataG2(int /*unused*/) {
  std::optional<TextTable> table;
  if (MisFailure failure = misimport::AskG2Table(*this, misimport::G2Table::kPupils, &table)) {
    ReportPupilFailure(*this, failure);
    // A failure without a code of its own becomes E_FAIL, because 0 would read as success.
    return failure.code != 0 ? failure.code : E_FAIL;
  }
  if (!table) return E_OUTOFMEMORY;
  OdbcSession* session = GetLocalSession();
  std::unique_ptr<OdbcTransaction> transaction;
  // Without a session there is no transaction either; each statement then fails in Run and the
  // pupil's values are logged.
  if (session != nullptr) transaction = std::make_unique<OdbcTransaction>(*session, true);
  for (size_t r = 0; r < table->size(); ++r) {
    const TextList& row = (*table)[r];
    // The link can report an error as an ordinary table row. This test precedes the width check so
    // that a short error row is shown to the office instead of being logged as a skipped pupil.
    if (BeginsNoCase(Column(row, 0), "error") || BeginsNoCase(Column(row, 0), "no data")) {
      MessageBox("An error has occured whilst connecting to Integris G2\n\n" + Column(row, 0) +
                     "\n" + Column(row, 1),
                 "Parvisto", MB_OK | MB_ICONERROR);
      WriteLog("G2 error in GetTempStudentDetailsG2: " + Column(row, 0) + "\n" + Column(row, 1));
      continue;
    }
    // Guards the direct row[...] accesses below, which do no bounds checking.
    if (row.size() < kPupilColumns) {
      WriteLog("G2 pupil row with " + std::to_string(row.size()) +
               " columns skipped: " + Quoted(row, ","));
      continue;
    }
    const std::string id = CleanString(row[0], 0), forename = CleanString(row[1], 0),
                      surname = CleanString(row[2], 0), yr = CleanString(row[4], 0),
                      reg = CleanString(row[5], 0), house = CleanString(row[6], 0);
    // Joined without a separator: year "7" and registration group "B" give "7B".
    const std::string yrReg = yr + reg;
    const std::string language =
        std::to_string(Language == 0 ? 0 : misimport::LanguageNumberFor(*this, ""));
    // Used for the log alone. The statement that runs binds its values, so a surname with an
    // apostrophe needs no escaping.
    const std::string insertText =
        "INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],[House],[Language],"
        "[HomeLanguage],[Selected]) VALUES('" +
        Quoted({forename, id, surname, yrReg, yr, reg, house}, "','") + "'," + language + ",'',0)";
    // A pupil without a surname is not staged; the log keeps the statement that would have been
    // used.
    if (surname.empty()) {
      WriteLog(insertText);
      continue;
    }
    WriteLog(forename + " " + id + " " + surname + " yr_reg=" + yrReg + " yr=" + yr +
             " reg=" + reg + " house=" + house + " hlang= language=" + language + " selected=0");
    SetWaitPos(static_cast<int>(r));
    // The insert is tried first and any failure leads to the update. Selected is set to 0 for a
    // new row and left out of the update, so an existing choice survives.
    if (SUCCEEDED(Run(*this,
                      "INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],"
                      "[House],[Language],[HomeLanguage],[Selected]) VALUES (?,?,?,?,?,?,?,?,'',0)",
                      {OdbcParam::Text(forename), OdbcParam::Text(id), OdbcParam::Text(surname),
                       OdbcParam::Text(yrReg), OdbcParam::Text(yr), OdbcParam::Text(reg),
                       OdbcParam::Text(house), OdbcParam::Text(language)})))
      continue;
    // The pupil is staged already: bring its row up to date, keeping Selected.
    if (FAILED(Run(*this,
                   "UPDATE Temp2 SET [Forename]=?,[Surname]=?,[Yr_Reg]=?,[Yr]=?,[Reg]=?,"
                   "[House]=?,[Language]=?,[HomeLanguage]='' WHERE [RecID]=?",
                   {OdbcParam::Text(forename), OdbcParam::Text(surname), OdbcParam::Text(yrReg),
                    OdbcParam::Text(yr), OdbcParam::Text(reg), OdbcParam::Text(house),
                    OdbcParam::Text(language), OdbcParam::Text(id)})))
      WriteLog("Insert and update failed: UPDATE Temp2 SET [Forename]='" + forename +
               "',[Surname]='" + surname + "',[Yr_Reg]='" + yrReg + "',[Yr]='" + yr + "',[Reg]='" +
               reg + "',[House]='" + house + "',[Language]='" + language +
               "',[HomeLanguage]='' WHERE [RecID]='" + id + "'");
  }
  // One pupil's failed statements do not stop the loop, so the commit is reached with the rows
  // that worked.
  if (transaction) transaction->Commit();
  // The error rows' boxes waited for the commit (a command's lock keeps them until its own).
  transaction.reset();
  ShowDeferredMessages();
  // Also 0 when rows were skipped or failed; those show up in the log or in a box.
  return 0;
}

// Reduces each G2 row, with its two contacts, to one SEEMISParent row whose Par1 is the contact
// with the lower priority number. Returns -1 when the link fails, E_OUTOFMEMORY when it gives no
// table, and otherwise 0, even if single rows failed.
long CParvistoPDoc::GetParentContactDataG2All() {
  const char* const kUnknown = "Unknown exception occurred in GetParentContactDataG2All";
  std::optional<TextTable> table;
  if (MisFailure failure =
          misimport::AskG2Table(*this, misimport::G2Table::kParentContacts, &table)) {
    WriteLog(kUnknown);
    WriteLog("G2 link: " + failure.message + " " + failure.description);
    MessageBox(kUnknown, "Parvisto", MB_OK);
    return -1;
  }
  if (!table) return E_OUTOFMEMORY;
  CExportDlg exportDlg;
  OdbcSession* session = GetLocalSession();
  std::unique_ptr<OdbcTransaction> transaction;
  if (session != nullptr) transaction = std::make_unique<OdbcTransaction>(*session, true);
  for (const TextList& row : *table) {
    if (BeginsNoCase(Column(row, 0), "error") || BeginsNoCase(Column(row, 0), "no da")) {
      MessageBox(Column(row, 0) + " " + Column(row, 1), "Parvisto", MB_OK);
      continue;
    }
    if (row.size() < kContactColumns) {
      WriteLog("G2 contact row with " + std::to_string(row.size()) +
               " columns skipped: " + Quoted(row, ","));
      continue;
    }
    // The e-mail column lies between the two contact blocks and belongs to neither, so the same
    // address is stored for both parents.
    const std::string id = CleanString(row[0], 0), email = CleanString(row[13], 0);
    const G2Contact a = Block(*this, row, 1), b = Block(*this, row, 14);
    long pA = std::strtol(a.priority.c_str(), nullptr, 10);
    long pB = std::strtol(b.priority.c_str(), nullptr, 10);
    // An empty or non-numeric priority parses as 0 and would otherwise rank first. With 50 and 51,
    // a contact lacking a priority falls behind one numbered 1, and two lacking it keep their
    // order.
    if (pA == 0) pA = 50;
    if (pB == 0) pB = 51;
    // These refer to a and b without copying. Equal priorities fail the "less than" test, so 2 and
    // 2 make b the first contact and log a switch.
    const G2Contact& first = pA < pB ? a : b;
    const G2Contact& second = pA < pB ? b : a;
    if (pA >= pB)
      WriteLog("Priorities switched around: " + first.relationship + " " + first.priority + " " +
               second.relationship + " " + second.priority);
    // Takes the first number found, trying both of the first contact's before the second's. It is
    // stored as Par1HomeNo, while Par2HomeNo is written empty.
    std::string home;
    for (const std::string* candidate : {&first.home1, &first.home2, &second.home1, &second.home2})
      if (home.empty() && !candidate->empty()) home = *candidate;
    if (!first.relationship.empty()) exportDlg.AddRelationCode(this, first.relationship);
    if (!second.relationship.empty()) exportDlg.AddRelationCode(this, second.relationship);
    // The order must match the column lists of both the INSERT and the UPDATE below. These 16
    // values and then the id fill the 17 markers of either statement, since RecID comes last in
    // both, so one parameter list serves the two.
    const std::vector<std::string> values = {
        first.first,   first.last,  first.title,  home,
        first.mobile,  first.work,  email,        first.relationship,
        second.first,  second.last, second.title, "",
        second.mobile, second.work, email,        second.relationship};
    WriteLog("Parent data: ('" + id + "', '" + Quoted(values, "','") + "')");
    std::vector<OdbcParam> params;
    for (const std::string& v : values) params.push_back(OdbcParam::Text(v));
    params.push_back(OdbcParam::Text(id));
    // One row per pupil: a second run the same day replaces the pupil's row.
    Run(*this, "DELETE FROM [SEEMISParent] WHERE [RecID]=?", {OdbcParam::Text(id)});
    if (SUCCEEDED(Run(*this,
                      "INSERT INTO [SEEMISParent]([Par1FirstName],[Par1LastName],[Par1Title],"
                      "[Par1HomeNo],[Par1MobileNo],[Par1WorkNo],[Par1Email],[Par1Rel],"
                      "[Par2FirstName],[Par2LastName],[Par2Title],[Par2HomeNo],[Par2MobileNo],"
                      "[Par2WorkNo],[Par2Email],[Par2Rel],[RecID]) VALUES "
                      "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                      params)))
      continue;
    // Reached when the insert failed, for instance because the pupil's old row is still there; the
    // DELETE's own result is not checked.
    if (FAILED(Run(*this,
                   "UPDATE [SEEMISParent] SET [Par1FirstName]=?,[Par1LastName]=?,[Par1Title]=?,"
                   "[Par1HomeNo]=?,[Par1MobileNo]=?,[Par1WorkNo]=?,[Par1Email]=?,[Par1Rel]=?,"
                   "[Par2FirstName]=?,[Par2LastName]=?,[Par2Title]=?,[Par2HomeNo]=?,"
                   "[Par2MobileNo]=?,[Par2WorkNo]=?,[Par2Email]=?,[Par2Rel]=? WHERE [RecID]=?",
                   params)))
      WriteLog(
          "Insert and Update into [SEEMISParent] has failed: UPDATE [SEEMISParent] SET "
          "[Par1FirstName]='" +
          values[0] + "' ... WHERE [RecID]='" + id + "'");
  }
  if (transaction) transaction->Commit();
  // The error rows' boxes waited for the commit (a command's lock keeps them until its own).
  transaction.reset();
  ShowDeferredMessages();
  return 0;
}

// Import of the blocked and added telephone numbers that the previous version of the
// program kept in its own database (data source m_strPreviousDataSource).
#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"

namespace {

struct OldNumberTable {
  const char* table;
  const char* openingLine;
  const char* importedLine;
  const char* existsLine;
  const char* countMessage;
};

const OldNumberTable kRestricted = {
    "Restricted", "Opening V2 [Restricted] table", "Phone Block Imported: ",
    "Phone Block NOT Imported as it already exists: ", "Phone Blocks imported : "};
const OldNumberTable kUnRestricted = {
    "UnRestricted", "Opening V2 [Unrestricted] table", "Added phone number Imported: ",
    "Added phone number NOT Imported as it already exists: ", "Added Phone numbers imported : "};

// The old database's text columns hold at most 255 characters.
std::string OldText(const std::string& text) {
  return text.size() > 255 ? text.substr(0, 255) : text;
}

// Copies the pairs of one old table that the local table lacks. Returns true when the old
// table could be opened, so that the caller goes on with the next one.
bool ImportOldNumbers(CParvistoPDoc& doc, const OldNumberTable& t) {
  doc.WriteLog(t.openingLine);
  OdbcSession old;
  OdbcQuery rows;
  HRESULT hr = old.Open(doc.m_strPreviousDataSource);
  if (SUCCEEDED(hr))
    hr = rows.Open(old, std::string("SELECT [ID], [StudentID], [PhoneNo] FROM [") + t.table + "]");
  if (FAILED(hr)) {
    doc.WriteLogAndShow("Exception occured in OpenBlockTable\nError: " + old.LastErrorText());
    return false;
  }

  OdbcSession* local = doc.GetLocalSession();
  std::unique_ptr<OdbcTransaction> transaction;
  if (local) transaction = std::make_unique<OdbcTransaction>(*local);
  const std::string countSql =
      std::string("SELECT COUNT(*) FROM [") + t.table + "] WHERE [StudentID]=? AND [PhoneNo]=?";
  const std::string insertSql =
      std::string("INSERT INTO [") + t.table + "] (StudentID, PhoneNo) VALUES (?,?)";
  int imported = 0;
  bool readFailed = false;
  for (hr = rows.MoveFirst(); hr == S_OK; hr = rows.MoveNext()) {
    // Stored as the program cleans values for its statements, so the duplicate check
    // compares the cleaned texts.
    const std::string student = doc.CleanString(OldText(rows.GetText(1)), 0);
    const std::string phone = doc.CleanString(OldText(rows.GetText(2)), 0);
    const std::vector<OdbcParam> pair = {OdbcParam::Text(student), OdbcParam::Text(phone)};
    if (!local) continue;
    OdbcQuery count;
    if (FAILED(count.Open(*local, countSql, pair)) || count.MoveFirst() != S_OK) continue;
    if (count.GetInt(0) == 0) {
      // A failed insert is not reported and still counts.
      local->ExecuteSQL(insertSql, pair);
      doc.WriteLog(t.importedLine + student + " " + phone);
      ++imported;
    } else {
      doc.WriteLog(t.existsLine + student + " " + phone);
    }
  }
  if (FAILED(hr)) readFailed = true;
  if (transaction) transaction->Commit();
  if (readFailed)
    doc.WriteLogAndShow("Exception occured in OpenBlockTable\nError: " + old.LastErrorText());
  else
    doc.MessageBox(t.countMessage + std::to_string(imported), "Parvisto", MB_OK);
  rows.Close();
  return true;
}

}  // namespace

void CParvistoPDoc::OnImportBlockedNumbers() {
  if (ImportOldNumbers(*this, kRestricted)) ImportOldNumbers(*this, kUnRestricted);
}

/*
 * Carries a report-file import from loading to commit and settles what happens when a step fails.
 * OpenReport loads the sheet and BeginImport opens the transaction, which the caller owns and
 * hands back to CommitImport once its rows are written. Errors thrown in between reach
 * ReportDatabaseError or LogUnspecified through Guarded, while AskOnce passes answers from a
 * command's fetch step to its write step by way of CFetchStep.
 */
#include "mis/ReportImportHelpers.h"

#include <cctype>
#include <ctime>

#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "mis/SpreadSheet.h"
#include "platform/Clock.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"

namespace reportimport {

const std::string& Field(const std::vector<std::string>& row, size_t index) {
  // Static because a reference to it is returned and must outlive the call.
  static const std::string empty;
  return index < row.size() ? row[index] : empty;
}

std::string Today(const char* format) {
  const std::tm tm = pv::LocalTime(pv::GetClock().Now());
  char text[64] = {0};
  // The callers pass the reports' three fixed forms.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::strftime(text, sizeof text, format, &tm);
#pragma GCC diagnostic pop
  return text;
}

std::vector<std::string> SplitCodes(const std::string& list) {
  std::vector<std::string> codes;
  size_t start = 0;
  for (size_t end = list.find(';'); end != std::string::npos; end = list.find(';', start)) {
    // Two separators in a row leave end equal to start, so nothing is added: "A;;BC;D" gives "A"
    // and "BC", and "D" is dropped because no ";" follows it.
    if (end > start) codes.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return codes;
}

bool EqualsCode(const std::string& mark, const std::string& code) {
  if (mark.size() != code.size()) return false;
  // The casts matter: toupper is undefined for a negative char, which a letter beyond ASCII can
  // be.
  for (size_t i = 0; i < mark.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(mark[i])) !=
        std::toupper(static_cast<unsigned char>(code[i])))
      return false;
  return true;
}

long Execute(CParvistoPDoc* doc, const std::string& sql, const std::vector<OdbcParam>& params) {
  OdbcSession* session = doc->GetLocalSession();
  if (session == nullptr) return E_FAIL;
  return session->ExecuteSQL(sql, params);
}

std::string WithoutCsv(const std::string& file) {
  // Without the length check, size() - 4 would wrap round for a shorter name. "Marks.CSV" becomes
  // "Marks", with the case of the remaining part untouched.
  if (file.size() >= 4) {
    std::string ending = file.substr(file.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending == ".csv") return file.substr(0, file.size() - 4);
  }
  return file;
}

void ReportDatabaseError(CParvistoPDoc* doc, const std::string& where, const std::string& text) {
  doc->MessageBox("An error has occured while trying to import your data:\n\n" + text, "Parvisto",
                  MB_OK | MB_ICONERROR);
  doc->WriteLog("Problem in " + where + ": " + text);
}

int AskOnce(const std::string& key, const std::function<int()>& ask) {
  const std::string name = "the office's answer: " + key;
  // The lookup is made only while writing; if no answer was kept under this name, control falls
  // through to the question itself.
  if (CFetchStep::Writing())
    if (const CFetchStep::Run* kept = CFetchStep::Kept(name)) return kept->result;
  const int answer = ask();
  if (CFetchStep::Fetching()) {
    CFetchStep::Run run;
    run.result = answer;
    CFetchStep::Keep(name, run);
  }
  return answer;
}

std::unique_ptr<CSpreadSheet> OpenReport(CParvistoPDoc* doc, const std::string& file) {
  // The readers' separator: a double quote and a comma.
  auto sheet = std::make_unique<CSpreadSheet>(file, "\",", true);
  if (!sheet->GetLoadWarning().empty()) doc->WriteLog(sheet->GetLoadWarning());
  doc->SetWaitRange(sheet->GetTotalRows(), 0);
  return sheet;
}

std::unique_ptr<OdbcTransaction> BeginImport(CParvistoPDoc* doc) {
  if (OdbcSession* session = doc->GetLocalSession())
    return std::make_unique<OdbcTransaction>(*session);
  return nullptr;
}

void CommitImport(CParvistoPDoc* doc, std::unique_ptr<OdbcTransaction>& transaction,
                  const std::string& where) {
  // A null transaction, which is what BeginImport returns without a database, is passed over
  // without a log line.
  if (transaction && FAILED(transaction->Commit()))
    doc->WriteLog(where + ": the rows could not be committed");
}

void LogUnspecified(CParvistoPDoc* doc, const std::string& where) {
  doc->WriteLog("Unspecified error in " + where);
}

}  // namespace reportimport

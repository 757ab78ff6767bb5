// Small pieces the report-file imports share: fields by index, today's date in the
// reports' forms, code lists, and the local statements they run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DBException.h"
#include "platform/OdbcParam.h"

class CParvistoPDoc;
class CSpreadSheet;
class OdbcTransaction;

namespace reportimport {

// Field `index` of a row; empty beyond its end.
const std::string& Field(const std::vector<std::string>& row, size_t index);
// Today (the process clock) formatted with strftime's `format`.
std::string Today(const char* format);
// The codes of a list in which every code ends with ";": a last code without its ";" is
// not a code, and neither is an empty one (so an empty mark never matches).
std::vector<std::string> SplitCodes(const std::string& list);
// True when `mark` equals, ignoring case, one of the codes of `list`.
bool EqualsCode(const std::string& mark, const std::string& code);
// Runs one statement on the local database; its result (E_FAIL without a database).
long Execute(CParvistoPDoc* doc, const std::string& sql, const std::vector<OdbcParam>& params);
// `text` without the ".csv" that ends it (any case).
std::string WithoutCsv(const std::string& file);
// The message of a database error that stops an import, and its log line.
void ReportDatabaseError(CParvistoPDoc* doc, const std::string& where, const std::string& text);

// Commits an import's rows; a failure is logged with the reader's name.
void CommitImport(CParvistoPDoc* doc, std::unique_ptr<OdbcTransaction>& transaction,
                  const std::string& where);
// Runs a reader's work under its error handling: a database error is shown and logged
// ("Problem in " + where), any other error logged ("Unspecified error in " + where). The
// reader ends there; a transaction the work held is rolled back.
void LogUnspecified(CParvistoPDoc* doc, const std::string& where);
// `work` returns the reader's result; after an error the result is `onError` as it stands
// then (a count kept by reference gives the pupils added so far).
template <class Work>
int Guarded(CParvistoPDoc* doc, const std::string& where, const int& onError, Work&& work) {
  try {
    return work();
  } catch (const CDBException& e) {
    ReportDatabaseError(doc, where, e.ErrorText());
  } catch (...) {
    LogUnspecified(doc, where);
  }
  return onError;
}

// The report loaded (its backup written beside it), a load warning logged and the progress
// bar run over its lines. Raises CDBException as CSpreadSheet does.
std::unique_ptr<CSpreadSheet> OpenReport(CParvistoPDoc* doc, const std::string& file);
// One transaction for an import's rows, when the database is open.
std::unique_ptr<OdbcTransaction> BeginImport(CParvistoPDoc* doc);

// The office's answer to a question about a report (`key` names the question and the
// file): in a command's fetch step, which holds nothing, `ask` asks it and the answer is
// kept; the write step, which holds the shared database, takes the kept answer and asks
// nothing. Outside a command it is simply asked.
int AskOnce(const std::string& key, const std::function<int()>& ask);

}  // namespace reportimport

/*
 * Asks the G2 link for a whole table, or hands back the one already kept under the same question.
 * FetchG2Tables runs that call for each table wanted and keeps a result for each, stopping at the
 * first that fails. Its caller's later AskG2Table then finds the kept table and needs no link.
 */
#include "misimport/G2Tables.h"

#include <memory>
#include <string>

#include "core/DocSettings.h"
#include "core/FetchStep.h"
#include "mis/MisComponents.h"
#include "misimport/G2Link.h"

namespace misimport {

namespace {

// The text is the key under which an answer is kept and found again, so both steps must take it
// from here.
const char* Question(G2Table which) {
  return which == G2Table::kPupils ? "G2 pupils FULL" : "G2 parent contacts FULL";
}

}  // namespace

MisFailure AskG2Table(const CDocSettings& settings, G2Table which,
                      std::optional<TextTable>* table) {
  if (const CFetchStep::Table* made = CFetchStep::MadeTable(Question(which))) {
    *table = *made;
    return MisFailure();
  }
  table->reset();
  std::unique_ptr<IG2Link> link = pv::MisComponents().CreateG2Link();
  if (!link) {
    MisFailure failure = MisFailure::Of(
        MisFailureKind::Other, "the Integris G2 link (PV_G2Link.DLL) could not be created");
    failure.code = REGDB_E_CLASSNOTREG;
    return failure;
  }
  const G2Arguments arguments = MakeG2Arguments(settings);
  const MisFailure failure = which == G2Table::kPupils
                                 ? link->GetPupils(arguments, "FULL", table)
                                 : link->GetParentContacts(arguments, "FULL", table);
  // A table part-filled by a failed call is dropped before keeping, so it cannot be read later as
  // an answer.
  if (failure) table->reset();
  CFetchStep::KeepTable(Question(which), *table);
  return failure;
}

void FetchG2Tables(const CDocSettings& settings, bool pupils) {
  for (const G2Table which : {G2Table::kPupils, G2Table::kParentContacts}) {
    if (which == G2Table::kPupils && !pupils) continue;
    const char* what =
        which == G2Table::kPupils ? "the list of pupils" : "the pupils' parent contacts";
    std::optional<TextTable> table;
    CFetchStep::Run run;
    if (const MisFailure failure = AskG2Table(settings, which, &table))
      run.detail = std::string("Integris G2 did not answer for ") + what + " (" + failure.message +
                   (failure.description.empty() ? "" : ": " + failure.description) + ")";
    else if (!table)
      run.detail = std::string("Integris G2 did not answer for ") + what + " (it gave no table)";
    // An empty detail means success, so both kinds of failure above must put words in it.
    run.failed = !run.detail.empty();
    CFetchStep::Keep(Question(which), run);
    if (run.failed) return;
  }
}

}  // namespace misimport

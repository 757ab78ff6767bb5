/*
 * Holds, for the one command running, what its fetch step got from the MIS, and gives it back in
 * the write step. The static functions reach the current CFetchStep through g_step; without one,
 * they keep nothing and find nothing. The flag writing_ divides the two steps: answers are stored
 * only while it is false, and the Made functions find them only once it is true. A command
 * therefore creates the object, runs its readers, calls End and clears its tables only if that
 * returns true. A failure in firstFailed_ stops the whole command, while one in leftOut_ normally
 * costs only that pupil.
 */
#include "core/FetchStep.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/Prompter.h"

namespace {

// The reasons are worded to follow "as " in a log line; this lets one begin a sentence in a box.
// The cast to unsigned char is needed because toupper is undefined for negative values.
std::string Capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// The commands run on the GUI thread, one at a time.
CFetchStep* g_step = nullptr;

}  // namespace

CFetchStep::CFetchStep() { g_step = this; }

CFetchStep::~CFetchStep() {
  // Only the current object clears the pointer, so destroying an older one does not cut off a
  // newer one.
  if (g_step == this) g_step = nullptr;
}

bool CFetchStep::End(CParvistoPDoc& doc, const std::string& command) {
  // Set before the checks, so the Keep functions store nothing more even when End returns false.
  writing_ = true;
  // Contacts that came for none of two or more pupils: the MIS failed, not one pupil's
  // record. One pupil asked alone (a short late list) is left out by name, as one of many
  // would be.
  if (firstFailed_.empty() && leftOut_.size() >= 2 && contactsCame_ == 0) {
    // The first pupil's reason stands for all. With three pupils left out and none answered the
    // command stops here; had one other pupil's contacts come, it would go on without the three.
    firstFailed_ = leftOut_.front().first;
    failure_ = leftOut_.front().second;
  }
  if (firstFailed_.empty()) return true;
  SayNotAnswered(doc, command);
  return false;
}

void CFetchStep::NotAnswered(const std::string& name, const std::string& detail) {
  // The first failure wins and later ones are dropped. The name must not be empty, since End and
  // Failed take an empty firstFailed_ to mean that nothing failed.
  if (g_step == nullptr || !g_step->firstFailed_.empty()) return;
  g_step->firstFailed_ = name;
  g_step->failure_ = detail;
}

void CFetchStep::SayNotAnswered(CParvistoPDoc& doc, const std::string& command) {
  const std::string why = failure_;
  doc.WriteLog(command + ": nothing changed, as " + why);
  if (doc.IsWaitOpen()) doc.CloseWait();
  doc.MessageBox(command + " could not read the school's data from the MIS: " + why +
                     ".\n\nNothing has been changed: the call list and the pupils' details "
                     "are as they were. Please run " +
                     command + " again.",
                 "Parvisto", MB_OK | MB_ICONERROR);
}

bool CFetchStep::Writing() { return g_step != nullptr && g_step->writing_; }

// Not the opposite of Writing: outside a command both are false.
bool CFetchStep::Fetching() { return g_step != nullptr && !g_step->writing_; }

CFetchStep::LocalReads* CFetchStep::FetchReads() {
  return g_step != nullptr && !g_step->writing_ ? &g_step->localReads_ : nullptr;
}

std::map<std::string, CFetchStep::Relation>* CFetchStep::Relations() {
  return g_step != nullptr ? &g_step->relations_ : nullptr;
}

// A statement that could not be run is still an answer here, with a result of -1; null means only
// that none was kept. The text must match the kept statement exactly.
const CFetchStep::Rows* CFetchStep::MadeRows(const std::string& statement) {
  if (g_step == nullptr || !g_step->writing_) return nullptr;
  const auto found = g_step->rows_.find(statement);
  return found == g_step->rows_.end() ? nullptr : &found->second;
}

// Rows "ab", "" and "c", "d" give the text "abcd" and the ends 2, 2, 3, 4, so Value(1, 0) runs
// from 2 to 3 and finds "c". The views must not point into this object's own text, which may move
// as it grows. `result` is left to the caller.
void CFetchStep::Rows::Add(const std::string_view* values, size_t columnCount,
                           const std::vector<bool>& valueNulls, size_t nullFrom) {
  // The first row fixes the width. Value and IsNull multiply by it, so every later row needs the
  // same number of columns.
  if (count == 0) columns = columnCount;
  // Room for the row at once, not a step at a time as each value comes (and twice the
  // room once more is needed, so that a long answer is not moved for every row).
  size_t length = text.size();
  for (size_t c = 0; c < columnCount; ++c) length += values[c].size();
  auto room = [](auto& kept, size_t needed) {
    // With room for 100, a need of 110 reserves 200 and a need of 500 reserves 500.
    if (kept.capacity() < needed) kept.reserve(std::max(needed, 2 * kept.capacity()));
  };
  room(text, length);
  room(ends, ends.size() + columnCount);
  room(nulls, nulls.size() + columnCount);
  for (size_t c = 0; c < columnCount; ++c) {
    text.append(values[c].data(), values[c].size());
    // A NULL gets an end too, which keeps `ends` and `nulls` in step.
    ends.push_back(text.size());
    nulls.push_back(valueNulls[nullFrom + c]);
  }
  ++count;
}

void CFetchStep::KeepRows(const std::string& statement, Rows rows) {
  if (g_step != nullptr && !g_step->writing_) g_step->rows_[statement] = std::move(rows);
}

void CFetchStep::KeepRowsAhead(const std::string& statement, Rows rows) {
  if (g_step == nullptr || g_step->writing_) return;
  g_step->rows_[statement] = std::move(rows);
  // The rows lie in the same map as the others, so MadeRows finds them later. The mark is what
  // lets RowsAhead answer during the fetch step; other statements are not answered from the map
  // until writing begins.
  g_step->ahead_.insert(statement);
}

const CFetchStep::Rows* CFetchStep::RowsAhead(const std::string& statement) {
  if (g_step == nullptr || g_step->writing_ || g_step->ahead_.count(statement) == 0) return nullptr;
  const auto found = g_step->rows_.find(statement);
  return found == g_step->rows_.end() ? nullptr : &found->second;
}

// Null means the question was not kept; a pointer to an empty optional means it was asked and the
// answer was none.
const CFetchStep::Table* CFetchStep::MadeTable(const std::string& question) {
  if (g_step == nullptr || !g_step->writing_) return nullptr;
  const auto found = g_step->tables_.find(question);
  return found == g_step->tables_.end() ? nullptr : &found->second;
}

void CFetchStep::KeepTable(const std::string& question, const Table& answer) {
  if (g_step != nullptr && !g_step->writing_) g_step->tables_[question] = answer;
}

const CFetchStep::Run* CFetchStep::Made(const std::string& name) {
  if (g_step == nullptr || !g_step->writing_) return nullptr;
  const auto found = g_step->runs_.find(name);
  return found == g_step->runs_.end() ? nullptr : &found->second;
}

const CFetchStep::Run* CFetchStep::Kept(const std::string& name) {
  if (g_step == nullptr) return nullptr;
  const auto found = g_step->runs_.find(name);
  return found == g_step->runs_.end() ? nullptr : &found->second;
}

void CFetchStep::Keep(const std::string& name, const Run& run) {
  if (g_step == nullptr || g_step->writing_) return;
  // Failed runs are kept as well, so a write step begun with BeginWriting can meet the same
  // failure through Made.
  g_step->runs_[name] = run;
  if (run.failed) NotAnswered(name, run.detail);
}

const CFetchStep::Contacts* CFetchStep::MadeContacts(const std::string& pupil) {
  if (g_step == nullptr || !g_step->writing_) return nullptr;
  const auto found = g_step->contacts_.find(pupil);
  return found == g_step->contacts_.end() ? nullptr : &found->second;
}

void CFetchStep::KeepContacts(const std::string& pupil, const Contacts& contacts, bool failed,
                              const std::string& detail) {
  if (g_step == nullptr || g_step->writing_) return;
  if (!failed) {
    // A pupil asked again replaces the record but is not counted twice, as End and SayLeftOut
    // compare these counts with numbers of pupils.
    if (g_step->contacts_.count(pupil) == 0) {
      ++g_step->contactsCame_;
      if (contacts.none) ++g_step->contactsNone_;
    }
    g_step->contacts_[pupil] = contacts;
    return;
  }
  // An earlier answer is dropped, so MadeContacts cannot return it for a pupil who is left out.
  g_step->contacts_.erase(pupil);
  LeaveOut(pupil, detail);
}

void CFetchStep::KeepWorkedContacts(const std::string& pupil, PupilContactRecord record) {
  if (g_step != nullptr && !g_step->writing_) g_step->worked_[pupil] = std::move(record);
}

const PupilContactRecord* CFetchStep::WorkedContacts(const std::string& pupil) {
  if (g_step == nullptr) return nullptr;
  const auto found = g_step->worked_.find(pupil);
  return found == g_step->worked_.end() ? nullptr : &found->second;
}

void CFetchStep::LeaveOut(const std::string& pupil, const std::string& detail) {
  if (g_step == nullptr) return;
  // Each pupil is listed once, with the first reason given.
  for (const auto& [left, why] : g_step->leftOut_)
    if (left == pupil) return;
  g_step->leftOut_.emplace_back(pupil, detail);
}

bool CFetchStep::LeftOut(const std::string& pupil) {
  if (g_step == nullptr || !g_step->writing_) return false;
  for (const auto& [left, why] : g_step->leftOut_)
    if (left == pupil) return true;
  return false;
}

void CFetchStep::SayLeftOut(CParvistoPDoc& doc, const std::string& command,
                            const std::string& done) {
  // If all 30 pupils answered for have no contact, this box appears; if 29 of them have none,
  // nothing is said.
  if (leftOut_.empty() && contactsCame_ >= 2 && contactsNone_ == contactsCame_) {
    doc.WriteLog(command + ": SIMS gave no parent contact for any of the " +
                 std::to_string(contactsCame_) + " pupils it was asked about");
    doc.MessageBox("SIMS gave no parent contact for any of the " + std::to_string(contactsCame_) +
                       " pupils " + command +
                       " asked it about, so none of them can be called.\n\nPlease check "
                       "that SIMS gives this computer the pupils' contacts (through the SIMS "
                       "bridge on SIMS 7; the day log names each pupil), then run 'Re-check "
                       "parent contacts' on the Settings menu.",
                   "Parvisto", MB_OK | MB_ICONWARNING);
    return;
  }
  if (leftOut_.empty()) return;
  // The pupils by name, as the office knows them; a few, then how many more.
  constexpr size_t kNamed = 10;
  std::string names;
  for (size_t i = 0; i < leftOut_.size() && i < kNamed; ++i) {
    const std::string& id = leftOut_[i].first;
    std::string name;
    OdbcQuery query;
    // The name comes from the local table. Without a session, a successful query or a row, the
    // name stays empty and the pupil is shown by number alone.
    if (OdbcSession* local = doc.GetLocalSession();
        local != nullptr &&
        SUCCEEDED(query.Open(*local,
                             "SELECT [Forename],[Surname],[Yr_Reg] FROM [Temp2] WHERE [RecID] = ?",
                             {OdbcParam::Text(id)})) &&
        query.MoveFirst() == S_OK)
      name = query.GetText(0) + " " + query.GetText(1) +
             (query.GetText(2).empty() ? "" : ", " + query.GetText(2));
    names += "\n  " + (name.empty() ? "pupil " + id : name + " (pupil " + id + ")");
  }
  // With 13 pupils left out, the box names 10 and adds "and 3 more".
  if (leftOut_.size() > kNamed)
    names += "\n  and " + std::to_string(leftOut_.size() - kNamed) + " more";
  // The log gets every pupil's reason, while the box quotes only the first.
  for (const auto& [id, why] : leftOut_) doc.WriteLog(command + ": left out, as " + why);
  const bool one = leftOut_.size() == 1;
  doc.MessageBox(command + " could not get the contacts of " +
                     (one ? "this pupil" : std::to_string(leftOut_.size()) + " pupils") +
                     " from the MIS:" + names + "\n\n" + Capitalised(leftOut_.front().second) +
                     ".\n\n" + (one ? "This pupil is" : "These pupils are") + " left as before. " +
                     done + "\n\nPlease run " + command + " again later to take " +
                     (one ? "the pupil" : "them") + " in. If it keeps happening, please check " +
                     (one ? "the pupil's" : "these pupils'") + " contacts in the MIS.",
                 "Parvisto", MB_OK | MB_ICONWARNING);
}

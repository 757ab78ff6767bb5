#include "core/FetchStep.h"

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

namespace {

// The commands run on the GUI thread, one at a time.
CFetchStep* g_step = nullptr;

}  // namespace

CFetchStep::CFetchStep() { g_step = this; }

CFetchStep::~CFetchStep() {
  if (g_step == this) g_step = nullptr;
}

bool CFetchStep::End(CParvistoPDoc& doc, const std::string& command) {
  writing_ = true;
  if (firstFailed_.empty()) return true;
  const std::string why = failure_;
  doc.WriteLog(command + ": nothing changed, as " + why);
  if (doc.IsWaitOpen()) doc.CloseWait();
  doc.MessageBox(command + " could not read the school's data from the MIS: " + why +
                     ".\n\nNothing has been changed: the call list and the pupils' details "
                     "are as they were. Please run " +
                     command + " again.",
                 "Parvisto", MB_OK | MB_ICONERROR);
  return false;
}

bool CFetchStep::Writing() { return g_step != nullptr && g_step->writing_; }

bool CFetchStep::Fetching() { return g_step != nullptr && !g_step->writing_; }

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
  g_step->runs_[name] = run;
  if (run.failed && g_step->firstFailed_.empty()) {
    g_step->firstFailed_ = name;
    g_step->failure_ = run.detail;
  }
}

const CFetchStep::Contacts* CFetchStep::MadeContacts(const std::string& pupil) {
  if (g_step == nullptr || !g_step->writing_) return nullptr;
  const auto found = g_step->contacts_.find(pupil);
  return found == g_step->contacts_.end() ? nullptr : &found->second;
}

void CFetchStep::KeepContacts(const std::string& pupil, const Contacts& contacts, bool failed,
                              const std::string& detail) {
  if (g_step == nullptr || g_step->writing_) return;
  g_step->contacts_[pupil] = contacts;
  if (failed && g_step->firstFailed_.empty()) {
    g_step->firstFailed_ = pupil;
    g_step->failure_ = detail;
  }
}

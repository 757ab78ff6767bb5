/*
 * Connects the document object to the rule functions of the calllist namespace: the members gather
 * the settings, session or table a rule needs, call it and hand back its result. The detail
 * rewrite rules are kept in m_DetailRewriteRules. Reading the rewrite file passes a copy of them
 * through the reader and stores it back, while applying them only passes a copy. Both go through
 * one helper that supplies the updater, the transaction and the log buffer.
 */
#include <algorithm>
#include <functional>
#include <string>

#include "calllist/CallRuleSettings.h"
#include "calllist/DbContactLookup.h"
#include "calllist/DbRewriteUpdater.h"
#include "calllist/DetailRewriteRules.h"
#include "calllist/ResultTexts.h"
#include "calllist/RuleLog.h"
#include "calllist/ValidationPass.h"
#include "calllist/DocRuleSettings.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/PlainFile.h"
#include "platform/Prompter.h"

namespace {

// Stands in for the database when it is not open: every update fails and is logged.
class ClosedDatabaseUpdater : public calllist::RewriteUpdater {
 public:
  bool RunUpdate(const calllist::RewriteStatement&) override { return false; }
};

// Runs `work` with an updater on the local database inside one transaction, or with one
// whose every update fails when the database is not open; its log lines go to the day log.
void RunRewriteRules(
    CParvistoPDoc& doc,
    const std::function<void(calllist::RewriteUpdater&, calllist::RuleLog&)>& work) {
  // Lines collect here and reach the day log only after the transaction block has ended, in the
  // order the rules pushed them.
  calllist::RuleLog ruleLog;
  OdbcSession* session = doc.GetLocalSession();
  if (session != nullptr) {
    OdbcTransaction transaction(*session);
    calllist::DbRewriteUpdater updater(*session, doc.SchID,
                                       [&ruleLog](const std::string& l) { ruleLog.push_back(l); });
    work(updater, ruleLog);
    // Reached only when work returns; an exception leaves the block without this call.
    transaction.Commit();
  } else {
    ClosedDatabaseUpdater updater;
    work(updater, ruleLog);
  }
  for (const std::string& line : ruleLog) doc.WriteLog(line);
}

}  // namespace

std::string CParvistoPDoc::GetCallStatusText(const std::string& statusCode, int sent,
                                             bool addedToday, const std::string& textCode) {
  return calllist::GetCallStatusText(calllist::RuleSettingsFromDocument(*this), m_CallResult,
                                     statusCode, sent, addedToday, textCode);
}

std::string CParvistoPDoc::GetResponseText(const std::string& responseCode,
                                           const std::string& textCode) {
  return calllist::GetResponseText(responseCode, textCode);
}

int CParvistoPDoc::CountSentCalls() {
  OdbcSession* session = GetLocalSession();
  // A closed database, a failed query and a missing row all give 0, so a caller cannot tell them
  // from a day without sent calls.
  if (session == nullptr) return 0;
  OdbcQuery query;
  if (FAILED(query.Open(*session,
                        "SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0 AND SchoolID = ?",
                        {OdbcParam::Int(SchID)}))) {
    return 0;
  }
  return query.MoveFirst() == S_OK ? query.GetInt(0) : 0;
}

void CParvistoPDoc::ValidateData() {
  UpdateWait("Validating data", false, false, "");
  auto log = [this](const std::string& line) { WriteLog(line); };
  OdbcSession* session = GetLocalSession();
  if (session == nullptr) {
    log("Validating data");
    log("Validating data: the local database is not open");
    return;
  }
  // The busy state is passed as a callback, so the lookup can ask for it during the pass instead
  // of holding a value taken now.
  calllist::DbContactLookup lookup(*session, [this] { return IsDbBusy(); });
  const calllist::CallRuleSettings settings = calllist::RuleSettingsFromDocument(*this);
  calllist::ValidationPass(GetCurrentDayTable(), settings, lookup, log).Run();
}

int CParvistoPDoc::ReadLDetailRewriteINI() {
  std::string text;
  // Zero or a negative length skips the read, and the rule reader is then told there is no file
  // and gets an empty text.
  const std::int64_t length = OpenDetailRewriteFile();
  bool readFailed = false;
  if (length > 0) {
    if (!m_pDetailRewriteFile->SeekToStart() || !m_pDetailRewriteFile->ReadToEnd(text)) {
      readFailed = true;
      std::string why = m_pDetailRewriteFile->LastErrorText();
      if (why.size() > 255) why.resize(255);
      WriteLog("File exception ReadLDetailRewriteINI : " + why);
      MessageBox(why, "Parvisto", MB_OK);
    }
  }

  calllist::DetailRewriteTable rules;
  // std::copy checks no bounds, so the table needs at least as many entries as the member array,
  // and the copy back needs the reverse.
  std::copy(std::begin(m_DetailRewriteRules), std::end(m_DetailRewriteRules), rules.begin());
  RunRewriteRules(*this, [&](calllist::RewriteUpdater& updater, calllist::RuleLog& ruleLog) {
    calllist::ReadLDetailRewriteINI(length > 0, text, rules, updater, ruleLog);
  });
  std::copy(rules.begin(), rules.end(), std::begin(m_DetailRewriteRules));

  // After a read error the file stays open until the document releases its files.
  if (m_pDetailRewriteFile && !readFailed) {
    m_pDetailRewriteFile->Close();
    m_pDetailRewriteFile.reset();
  }
  // Counts entries with a Kind wherever they stand, so gaps do not matter: entries 0 and 2 filled
  // gives 2.
  return static_cast<int>(std::count_if(
      rules.begin(), rules.end(), [](const DetailRewriteRule& r) { return !r.Kind.empty(); }));
}

void CParvistoPDoc::ApplyDetailRewriteRules() {
  // This copy is not written back, so the document's rules stay as they were read.
  calllist::DetailRewriteTable rules;
  std::copy(std::begin(m_DetailRewriteRules), std::end(m_DetailRewriteRules), rules.begin());
  RunRewriteRules(*this, [&](calllist::RewriteUpdater& updater, calllist::RuleLog& ruleLog) {
    calllist::ApplyDetailRewriteRules(rules, updater, ruleLog);
  });
}

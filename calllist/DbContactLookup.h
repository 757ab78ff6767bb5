// The contact rules' questions answered from the local database: the parent-2 block of
// the pupil list, the numbers the school added or blocked, and the shared upload lock.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "calllist/ContactLookup.h"

class OdbcSession;

namespace calllist {

class DbContactLookup : public ContactLookup {
 public:
  // dbBusy reads the shared upload lock (the document's reader); without one the lock
  // counts as free.
  DbContactLookup(OdbcSession& session, std::function<int()> dbBusy);

  int IsDbBusy() override;
  bool IsParent2Blocked(const std::string& recId) override;
  bool GetAddedNumbers(const std::string& recId, std::vector<std::string>& numbers) override;
  bool GetBlockedNumbers(const std::string& recId, std::vector<std::string>& numbers) override;

  // The driver's text of the last query that failed, for the log; empty when none did.
  const std::string& LastError() const { return lastError_; }

 private:
  bool ReadNumbers(const std::string& sql, const std::string& recId,
                   std::vector<std::string>& numbers);

  OdbcSession& session_;
  std::function<int()> dbBusy_;
  std::string lastError_;
};

}  // namespace calllist

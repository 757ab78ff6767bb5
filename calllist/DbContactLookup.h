// The contact rules' questions answered from the local database: the parent-2 block of
// the pupil list, the numbers the school added or blocked, and the shared upload lock.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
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
  // Reads the parent-2 blocks and the added and blocked numbers of every pupil on the
  // call list in a few queries; the answers for those pupils then come from memory. A
  // pupil the reads did not meet, or every pupil when a read failed, is asked about on
  // its own as before.
  void ReadForListedPupils() override;

  // The driver's text of the last query that failed, for the log; empty when none did.
  const std::string& LastError() const { return lastError_; }

 private:
  bool ReadNumbers(const std::string& sql, const std::string& recId,
                   std::vector<std::string>& numbers);
  // Numbers with their row ids (ID), in id order.
  using Numbers = std::vector<std::pair<long long, std::string>>;
  // Each listed pupil's RecID as the call list holds it, with the numbers a join of
  // CurrentDay and `table` found for it (none for a pupil without any); false when the
  // query failed.
  bool ReadListedNumbers(const std::string& table, std::unordered_map<std::string, Numbers>* out);
  static void CopyNumbers(const Numbers& numbers, std::vector<std::string>& out);

  OdbcSession& session_;
  std::function<int()> dbBusy_;
  std::string lastError_;
  bool readAhead_ = false;
  std::unordered_map<std::string, bool> parent2Blocked_;
  std::unordered_map<std::string, Numbers> added_;
  std::unordered_map<std::string, Numbers> blocked_;  // with the numbers blocked for all
};

}  // namespace calllist

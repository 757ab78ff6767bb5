// What the per-row rules need to know from the local database. The document answers
// from its tables; tests answer from fixed values.
#pragma once

#include <string>
#include <vector>

namespace calllist {

class ContactLookup {
 public:
  virtual ~ContactLookup() = default;
  // The shared upload lock: 1 while a workstation uploads new calls.
  virtual int IsDbBusy() = 0;
  // True when Temp2 marks the pupil's second parent as not to be contacted; false also
  // when the count cannot be read.
  virtual bool IsParent2Blocked(const std::string& recId) = 0;
  // Numbers the school added for the pupil, in the order the query gives them; false
  // when the query cannot be opened.
  virtual bool GetAddedNumbers(const std::string& recId, std::vector<std::string>& numbers) = 0;
  // Numbers blocked for the pupil or for every pupil; false when the query cannot be opened.
  virtual bool GetBlockedNumbers(const std::string& recId, std::vector<std::string>& numbers) = 0;
  // Before a pass over the whole call list: a lookup may read its answers for every
  // listed pupil at once here rather than ask once a row.
  virtual void ReadForListedPupils() {}
};

}  // namespace calllist

// The service's side of the pupil and call dialogs: each school's list of pupils whose
// second parent is never contacted (25 AddToBlockList, 26 RemoveFromBlockList,
// 27 ShowBlockList) and the contact attempts of a call (52 GetCallAttempts).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/servicesim/FormBody.h"
#include "testing/servicesim/RowsetReader.h"

namespace pv::sim {

struct PupilDialogState {
  // SchoolID -> the RecIDs of its blocked second parents.
  std::map<std::string, std::set<std::string>> blocks;
  // call_ID -> its Trace records, in the order the control added them.
  std::map<std::string, std::vector<Fields>> traces;
};

// Answers web method `number` when it is one of these; false for any other method. A
// body without one of the method's keys is refused with 500.
bool HandlePupilDialogRequest(int number, const FormBody& form, PupilDialogState& state,
                              int* status, std::string* body);

// The control "trace": call_ID and the record's elements in order (any names, so that a
// test can leave one out or send another).
void AddTrace(PupilDialogState& state, const Fields& pairs);

}  // namespace pv::sim

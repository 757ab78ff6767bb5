// The service's side of the school's user accounts: 30 AddUserName, 31 ShowAllUsers,
// 32 DeleteUserName, 33 EditUserName and 34 ResetUserPW. Each account is kept as the
// elements of its record, in order, so that a test can give them in any order or leave
// one out.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testing/servicesim/FormBody.h"
#include "testing/servicesim/RowsetReader.h"

namespace pv::sim {

struct UserAccountState {
  // SchoolID -> its accounts.
  std::map<std::string, std::vector<Fields>> accounts;
};

// Answers web method `number` when it is one of these; false for any other. A body
// without one of the method's keys is refused with 500. The add, edit, delete and reset
// answer the code 1 when they acted, 0 when the account was (add) or was not there.
bool HandleUserAccountRequest(int number, const FormBody& form, UserAccountState& state,
                              int* status, std::string* body);

// The control "account": SchoolID and the record's elements in order.
void AddAccount(UserAccountState& state, const Fields& pairs);

}  // namespace pv::sim

// A ContactLookup that answers from fixed values and counts how often it was asked.
#pragma once

#include <string>
#include <vector>

#include "calllist/ContactLookup.h"

struct FakeContactLookup : calllist::ContactLookup {
  int dbBusy = 0;
  bool parent2Blocked = false;
  bool queriesWork = true;
  std::vector<std::string> added;
  std::vector<std::string> blocked;
  int dbBusyReads = 0;

  int IsDbBusy() override {
    ++dbBusyReads;
    return dbBusy;
  }
  bool IsParent2Blocked(const std::string&) override { return parent2Blocked; }
  bool GetAddedNumbers(const std::string&, std::vector<std::string>& numbers) override {
    if (queriesWork) numbers = added;
    return queriesWork;
  }
  bool GetBlockedNumbers(const std::string&, std::vector<std::string>& numbers) override {
    if (queriesWork) numbers = blocked;
    return queriesWork;
  }
};

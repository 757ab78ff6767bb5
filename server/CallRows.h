// The rows of the call list that a results download applies its records to: the first
// row of each call (in the list's order) with the columns a result is merged with, read
// for a batch of records by one statement instead of one query a record, and kept as the
// download's own statements change them. Kept for one download only: its transaction holds
// the database from before the first read to its commit, so nothing else changes them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/HResult.h"

class OdbcSession;
class CTableObject;

class CCallRows {
 public:
  // The columns of a row that a result is merged with rather than written over.
  static const char* const kMerged[];
  static const size_t kMergedCount;

  struct Row {
    long long key = 0;                               // DOSRecID
    std::vector<std::optional<std::string>> merged;  // kMerged order; NULL when absent
  };

  // While one is alive, the rows read are kept for the download; they go with it.
  class Download {
   public:
    explicit Download(CCallRows& rows) : rows_(rows) {
      rows_.rows_.clear();
      rows_.active_ = true;
    }
    ~Download() {
      rows_.active_ = false;
      rows_.rows_.clear();
    }
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

   private:
    CCallRows& rows_;
  };

  // Reads the first row of each call of `callIds` not read yet, in the order `orderBy` of
  // the list ("" for the table's own); a failure leaves those calls unread.
  HRESULT Read(OdbcSession& session, const std::vector<long long>& callIds,
               const std::string& orderBy);
  // Whether the call was read; its row, or null when it has none. Outside a download
  // nothing is kept, so every call is read anew.
  bool WasRead(long long callId) const { return rows_.count(callId) != 0; }
  Row* Find(long long callId);

  // The text capacity of each column of `table`, looked up once.
  size_t Capacity(const CTableObject& table, const char* column);

 private:
  bool active_ = false;
  // A call read without a row maps to a row of key 0.
  std::unordered_map<long long, Row> rows_;
  std::unordered_map<std::string, size_t> capacities_;
};

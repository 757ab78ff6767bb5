// The rows of the call list that a results download applies its records to: the first
// row of each call (in the list's order) with the columns a result is merged with, read
// for a batch of records by one statement instead of one query a record, and kept as the
// download's own statements change them. Kept for one download only: its transaction holds
// the database from before the first read to its commit, so nothing else changes them.
// Also the statements that write a result into its row, with the columns they write.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/HResult.h"
#include "platform/OdbcParam.h"

class OdbcSession;
class CTableObject;

class CCallRows {
 public:
  // The columns a result writes, in the order of the one statement that writes them
  // (its last marker is the row's DOSRecID). The indexed ones stand last, so that the
  // statement without them takes the others' markers as they are set.
  enum Written : size_t {
    kResponse1,
    kMsgPath,
    kTimeResponse,
    kTimeAdded,
    kResponse2,
    kDateExpected,
    kForename,
    kSurname,
    kYrReg,
    kContactTitle,
    kContactFirstName,
    kContactLastName,
    kContactTitle2,
    kContactFirstName2,
    kContactLastName2,
    kLanguage,
    kStatus,
    kTextReplyNo,
    kLastNo,
    kTextMessage,
    kCallID,
    kSession,
    kSchoolID,
    kWrittenCount
  };
  static const char* const kWritten[kWrittenCount];
  // "UPDATE CurrentDay SET [Response1] = ?, ... WHERE DOSRecID = ?", in kWritten order.
  static const std::string& UpdateStatement();
  // Whether the written column is one of the list's indexed ones (CallID, SchoolID,
  // Session), which a statement that sets them must change in every index they are in.
  static bool IsIndexed(size_t written);

  // The columns of a row that a result is merged with rather than written over; each is
  // one of the written columns too.
  static const char* const kMerged[];
  static const size_t kMergedCount;
  // Where each merged column stands among the written ones (kMerged order).
  static const std::vector<size_t>& MergedWritten();
  // The merged column that a written one is, kMergedCount when it is none.
  static size_t MergedOf(size_t written);

  struct Row {
    long long key = 0;                               // DOSRecID
    std::vector<std::optional<std::string>> merged;  // kMerged order; NULL when absent
    // The indexed columns as the row holds them (its CallID is the call's).
    std::optional<long long> school;
    std::optional<std::string> session;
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

  // The text capacity in `table` of each written column (kWritten order), looked up once.
  const std::vector<size_t>& WrittenCapacities(const CTableObject& table);
  // The values of the statement's markers (kWritten order, then the row's key), kept from
  // one result to the next so that they are not made anew for each; a writer sets them all.
  std::vector<OdbcParam>& UpdateValues() {
    values_.resize(kWrittenCount + 1);
    return values_;
  }
  // Runs the statement with UpdateValues() into `row`. When its indexed columns already
  // hold the values given (the usual case: a result comes back to the row it was sent
  // from), a statement that leaves them out writes the same row without touching the
  // indexes; the row then holds what was written.
  HRESULT Write(OdbcSession& session, Row& row);

 private:
  bool active_ = false;
  // A call read without a row maps to a row of key 0.
  std::unordered_map<long long, Row> rows_;
  std::vector<size_t> capacities_;
  std::vector<OdbcParam> values_;
};

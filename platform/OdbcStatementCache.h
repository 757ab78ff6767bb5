// The prepared statements of one session, kept by the program's statement text so that
// a loop that runs one text many times prepares it once. Bounded: the least recently
// used entry goes when a new text arrives at the limit. Only statements that read or
// change rows are kept; anything else may change the tables under them, so it empties
// the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/OdbcBoundParams.h"
#include "platform/OdbcColumnInfo.h"

class OdbcStatementCache {
 public:
  struct Entry {
    std::string sql;   // as the program wrote it
    std::string text;  // as it went to the driver, after the dialect rewrite
    void* stmt = nullptr;
    bool inUse = false;
    bool detached = false;  // dropped from the cache while in use: freed on release
    uint64_t lastUse = 0;
    bool described = false;
    std::vector<OdbcColumnInfo> columns;
    OdbcBoundParams params;  // bound to `stmt` for as long as it is kept
  };

  explicit OdbcStatementCache(size_t capacity = 64) : capacity_(capacity) {}
  ~OdbcStatementCache() { Clear(); }
  OdbcStatementCache(const OdbcStatementCache&) = delete;
  OdbcStatementCache& operator=(const OdbcStatementCache&) = delete;

  // True for a text worth keeping: one that reads or changes rows and nothing else.
  static bool IsRowStatement(const std::string& text);
  // True for a text that begins or ends a transaction: it changes no table, so the
  // statements kept stay good.
  static bool IsTransactionStatement(const std::string& text);

  // The prepared entry for this text, now in use; null when there is none or it is in
  // use already (the caller then runs the text on a handle of its own).
  Entry* Checkout(const std::string& sql);
  // Keeps a freshly prepared handle under this text, in use; null (the caller keeps the
  // handle) when the text is there already.
  Entry* Add(const std::string& sql, const std::string& text, void* stmt);
  // Gives the entry back; a handle that failed is freed rather than kept.
  void Release(Entry* entry, bool keep);
  // Frees every handle; entries in use are freed when their statement releases them.
  void Clear();

  size_t Size() const { return entries_.size(); }
  size_t Capacity() const { return capacity_; }

 private:
  void Evict();
  static void FreeHandle(void* stmt);

  size_t capacity_;
  uint64_t clock_ = 0;
  std::unordered_map<std::string, std::unique_ptr<Entry>> entries_;
  std::vector<std::unique_ptr<Entry>> detached_;
};

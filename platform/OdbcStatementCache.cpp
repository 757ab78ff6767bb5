/*
 * Keeps prepared ODBC statement handles under their statement text and lends each to one user at a
 * time. A caller tries Checkout first and, on null, prepares a handle and offers it to Add; an
 * entry got either way goes back through Release. Clear frees idle handles at once but moves
 * entries in use to detached_, so a statement still running keeps its handle until its Release.
 */
#include "platform/OdbcStatementCache.h"

#include <sql.h>
#include <sqlext.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace {

// True when the text's first word is one of `words` (a bare word ends the text).
bool StartsWithWord(const std::string& text, std::initializer_list<const char*> words) {
  size_t i = 0;
  while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '('))
    ++i;
  for (const char* word : words) {
    const size_t n = std::char_traits<char>::length(word);
    // The character after the word must not continue an identifier: "update t" matches UPDATE,
    // while "UPDATED" and "UPDATE_LOG" do not.
    if (text.size() - i >= n && strncasecmp(text.c_str() + i, word, n) == 0 &&
        (text.size() - i == n || (!std::isalnum(static_cast<unsigned char>(text[i + n])) &&
                                  text[i + n] != '_')))
      return true;
  }
  return false;
}

}  // namespace

bool OdbcStatementCache::IsRowStatement(const std::string& text) {
  return StartsWithWord(text, {"SELECT", "INSERT", "UPDATE", "DELETE"});
}

bool OdbcStatementCache::IsTransactionStatement(const std::string& text) {
  return StartsWithWord(text, {"BEGIN", "COMMIT", "END", "ROLLBACK"});
}

OdbcStatementCache::Entry* OdbcStatementCache::Checkout(const std::string& sql) {
  auto it = entries_.find(sql);
  if (it == entries_.end() || it->second->inUse) return nullptr;
  Entry* entry = it->second.get();
  entry->inUse = true;
  entry->lastUse = ++clock_;
  return entry;
}

OdbcStatementCache::Entry* OdbcStatementCache::Add(const std::string& sql, const std::string& text,
                                                   void* stmt) {
  // A second statement with a text already in use got null from Checkout and gets null here too,
  // so its handle stays its own to free.
  if (capacity_ == 0 || entries_.count(sql) != 0) return nullptr;
  if (entries_.size() >= capacity_) Evict();
  if (entries_.size() >= capacity_) return nullptr;  // every entry in use
  auto entry = std::make_unique<Entry>();
  entry->sql = sql;
  entry->text = text;
  entry->stmt = stmt;
  entry->inUse = true;
  entry->lastUse = ++clock_;
  // The Entry lives on the heap, so this pointer stays good when the map rehashes or Clear moves
  // the ownership to detached_.
  Entry* raw = entry.get();
  entries_.emplace(sql, std::move(entry));
  return raw;
}

void OdbcStatementCache::Release(Entry* entry, bool keep) {
  entry->inUse = false;
  if (entry->detached) {
    FreeHandle(entry->stmt);
    detached_.erase(
        std::remove_if(detached_.begin(), detached_.end(),
                       [entry](const std::unique_ptr<Entry>& e) { return e.get() == entry; }),
        detached_.end());
    return;
  }
  if (!keep) {
    FreeHandle(entry->stmt);
    entries_.erase(entry->sql);
  }
}

void OdbcStatementCache::Clear() {
  for (auto& [sql, entry] : entries_) {
    if (entry->inUse) {
      entry->detached = true;
      detached_.push_back(std::move(entry));
    } else {
      FreeHandle(entry->stmt);
    }
  }
  entries_.clear();
}

void OdbcStatementCache::Evict() {
  auto oldest = entries_.end();
  // Entries in use are passed over, however old: with lastUse 3 (in use), 5 and 9, the entry at 5
  // goes.
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (!it->second->inUse &&
        (oldest == entries_.end() || it->second->lastUse < oldest->second->lastUse))
      oldest = it;
  if (oldest == entries_.end()) return;
  FreeHandle(oldest->second->stmt);
  entries_.erase(oldest);
}

void OdbcStatementCache::FreeHandle(void* stmt) {
  if (stmt != nullptr) SQLFreeHandle(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(stmt));
}

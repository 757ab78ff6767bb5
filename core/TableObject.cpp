/*
 * Reads the rows of one SELECT into memory, shows them one at a time in a caller's fixed record,
 * and writes the edited row back. Open fills rows_ from the query, and the moves copy the row at
 * position_ into record_, status_ and length_ through FillRecord. The getters and setters work on
 * that record alone. SaveRow compares it with the stored row, sends an UPDATE of the differing
 * columns by key, and then brings the stored row up to date. A rowset must be open and a move made
 * before values mean anything, and m_bChanged must be set before a save.
 */
#include "core/TableObject.h"

#include "core/TextHelpers.h"
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "platform/OdbcParam.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

namespace {

// The bytes of a text that its field takes: the characters the column holds, and no more
// than the field's bytes however the text is made (stray bytes of a damaged text), never
// half a character.
size_t FieldFitLength(const FieldDef& f, std::string_view text) {
  // No more bytes than the column's characters: every character fits, and the field is
  // wider than that (most values of every read).
  if (text.size() <= f.chars) return text.size();
  // The bytes are cut first, leaving one for the terminating zero, and the characters counted
  // after. For a column of 10 characters (width 41), a text of 6 two-byte characters has 12 bytes
  // and so comes here, yet it fits whole: 12 is within 40 bytes and 6 within 10 characters.
  return Utf8CharsLength(text.substr(0, Utf8FitLength(text, f.width - 1)), f.chars);
}

// A stored number as the record holds it: strtoll's value cut to 32 bits. Plain decimal
// text, nearly every stored number, is read in place rather than copied to end it with a
// zero for strtoll; anything else goes to strtoll.
int32_t StoredInt(std::string_view text) {
  // At most 18 digits are read in place, because such a number cannot overflow the 64-bit sum. A
  // lone "-" or an empty text fails the test and goes to strtoll, which gives 0.
  const size_t digitsFrom = !text.empty() && text[0] == '-' ? 1 : 0;
  if (digitsFrom < text.size() && text.size() - digitsFrom <= 18) {
    int64_t value = 0;
    size_t i = digitsFrom;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      value = value * 10 + (text[i] - '0');
    // The cast keeps the low 32 bits, so 4294967301 (2^32 + 5) reads as 5, the same as on the
    // strtoll path.
    if (i == text.size()) return static_cast<int32_t>(digitsFrom == 1 ? -value : value);
  }
  // strtoll stops at the first character that is no digit, so "12.50" reads as 12, and it skips
  // leading blanks.
  return static_cast<int32_t>(std::strtoll(std::string(text).c_str(), nullptr, 10));
}

}  // namespace

// Names are joined in field order, which Open relies on when it matches result columns to fields
// by position. A count of 0 gives an empty text.
std::string BuildSelectList(const FieldDef* fields, size_t count, bool brackets) {
  std::string list;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) list += ", ";
    list += brackets ? "[" + std::string(fields[i].name) + "]" : std::string(fields[i].name);
  }
  return list;
}

// The field table, record, status and length arrays are kept as pointers, so they must outlive
// this object, and the last two need an entry for each of fieldCount fields.
CTableObject::CTableObject(std::string selectList, std::string fromTable, std::string keyColumn,
                           const FieldDef* fields, size_t fieldCount, void* record,
                           uint32_t* status, uint32_t* length)
    : selectList_(std::move(selectList)),
      fromTable_(std::move(fromTable)),
      keyColumn_(std::move(keyColumn)),
      fields_(fields),
      fieldCount_(fieldCount),
      record_(static_cast<unsigned char*>(record)),
      status_(status),
      length_(length) {
  // Built from the members, since the parameters have been moved from by now. The key column is
  // left out here; Open adds it to the text it runs.
  fixedSelect_ = "SELECT " + selectList_ + " FROM " + fromTable_;
  ClearRecord();
}

// Ends an owned session with the object; a session lent through OpenTable stays open for its
// owner.
CTableObject::~CTableObject() { Close(); }

// The new session is adopted only once it has opened, so a failure leaves any earlier session and
// m_pSession as they were. On success an earlier owned session is destroyed by the assignment.
HRESULT CTableObject::OpenDataSource(const std::string& dataSource) {
  auto session = std::make_unique<OdbcSession>();
  m_hr = session->Open(dataSource);
  if (FAILED(m_hr)) return m_hr;
  ownSession_ = std::move(session);
  m_pSession = ownSession_.get();
  m_bOwnSession = true;
  return m_hr;
}

HRESULT CTableObject::OpenTable(OdbcSession* session, const std::string& dataSource) {
  std::string name = dataSource.empty() ? DefaultDataSource() : dataSource;
  CloseRowset();
  m_hr = S_OK;
  if (session != nullptr) {
    // A lent session replaces the owned one, which is closed first. If the caller hands back the
    // owned session itself, closing it would destroy the very session about to be used.
    if (session != ownSession_.get()) CloseDataSource();
    m_pSession = session;
  } else if (!(ownSession_ && ownSession_->IsOpen())) {
    // A retry after the schema upgrade keeps the session the first attempt opened,
    // which the upgrade ran on and which other objects may already share.
    m_pSession = nullptr;
    m_hr = OpenDataSource(name);
  } else {
    m_pSession = ownSession_.get();
  }
  if (SUCCEEDED(m_hr)) m_hr = OpenRowset();
  return m_hr;
}

HRESULT CTableObject::OpenRowset() { return Open(); }

// Reads the whole result into rows_ before returning, so later moves need no database access. An
// empty result is still a success: m_hr is then DB_S_ENDOFROWSET and m_bEOF is true.
HRESULT CTableObject::Open() {
  CloseRowset();
  commandText_ = fixedSelect_;
  // A narrowed read names its columns; each row still holds every column, the unread
  // ones NULL.
  const std::vector<int> only = std::move(readOnce_);
  // Emptied before anything can fail, so the narrowing is used up by this Open even when the query
  // does not succeed.
  readOnce_.clear();
  std::vector<int> at;
  std::string executed = "SELECT ";
  if (only.empty()) {
    executed += selectList_;
  } else {
    // Maps each field to its place in the result. With 5 fields and ordinals 3 and 1 asked for,
    // the result holds field 3 then field 1, and the map is -1, 1, -1, 0, -1.
    at.assign(fieldCount_, -1);
    for (size_t k = 0; k < only.size(); ++k) {
      if (k > 0) executed += ", ";
      executed += fields_[only[k]].name;
      at[static_cast<size_t>(only[k])] = static_cast<int>(k);
    }
  }
  // The key comes last, so its index equals the number of field columns read, whichever list was
  // used.
  if (!keyColumn_.empty()) executed += ", " + keyColumn_;
  executed += " FROM " + fromTable_;
  std::string tail;
  if (!m_strWhere.empty()) tail += " WHERE " + m_strWhere;
  if (!m_strOrderBy.empty()) tail += " ORDER BY " + m_strOrderBy;
  // commandText_ keeps the full column list without the key; the text that runs also carries the
  // key and any narrowing.
  commandText_ += tail;
  executed += tail;

  if (m_pSession == nullptr || !m_pSession->IsOpen()) {
    m_hr = E_FAIL;
    return m_hr;
  }
  static const std::vector<OdbcParam> kNoParams;
  // The bound values go along only while the filter is still the text they were set for; otherwise
  // the count of "?" marks might not match them.
  const bool bound = !paramsWhere_.empty() && m_strWhere == paramsWhere_;
  OdbcQuery query;
  query.ReadInPlace();  // each row is copied into its block at once
  HRESULT hr = query.Open(*m_pSession, executed, bound ? whereParams_ : kNoParams);
  const size_t read = only.empty() ? fieldCount_ : only.size();
  // Rows are taken apart by position, so a result with another number of columns is refused before
  // any index is used.
  const size_t expected = read + (keyColumn_.empty() ? 0 : 1);
  if (SUCCEEDED(hr) && query.ColumnCount() != expected) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    for (hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
      rows_.emplace_back();
      Row& row = rows_.back();
      row.Assign(query.Views(), query.Nulls(), fieldCount_, only.empty() ? nullptr : &at);
      if (!keyColumn_.empty()) row.key = std::string(query.Views()[read]);
    }
    // Running out of rows is the normal end of the loop. A failure part way through drops the rows
    // already read, so a partial result is not shown.
    if (hr == DB_S_ENDOFROWSET) hr = S_OK;
  }
  if (FAILED(hr)) {
    rows_.clear();
    m_hr = hr;
    return m_hr;
  }
  rowsetOpen_ = true;
  MoveFirst();
  return m_hr;
}

// Ordinals out of range are dropped. If none is left the list is empty, which Open takes as a wish
// for all columns.
void CTableObject::ReadOnlyOnce(std::vector<int> ordinals) {
  readOnce_.clear();
  for (int i : ordinals)
    if (i >= 0 && static_cast<size_t>(i) < fieldCount_) readOnce_.push_back(i);
}

void CTableObject::SetFilter(const std::string& where, std::vector<OdbcParam> params) {
  m_strWhere = where;
  paramsWhere_ = where;
  whereParams_ = std::move(params);
}

// Starts before the first row and steps once, so an empty result ends in the same state as a walk
// past the last row.
void CTableObject::MoveFirst() {
  if (!rowsetOpen_) {
    m_hr = E_UNEXPECTED;
    m_bEOF = true;
    return;
  }
  position_ = -1;
  m_hr = FetchNext();
  m_bEOF = m_hr != S_OK;
}

// Gives "" before the first row and past the last, where position_ names no stored row.
std::string CTableObject::CurrentKey() const {
  if (!rowsetOpen_ || position_ < 0 || position_ >= static_cast<long>(rows_.size())) return "";
  return rows_[static_cast<size_t>(position_)].key;
}

// The position stops at rows_.size(): with 3 rows it goes 0, 1, 2, 3 and then stays at 3. Past the
// end the record is cleared, so the last row's values do not linger. m_hr and m_bEOF are left to
// the caller.
HRESULT CTableObject::FetchNext() {
  if (!rowsetOpen_) return E_UNEXPECTED;
  if (position_ < static_cast<long>(rows_.size())) ++position_;
  if (position_ >= static_cast<long>(rows_.size())) {
    ClearRecord();
    return DB_S_ENDOFROWSET;
  }
  FillRecord(rows_[static_cast<size_t>(position_)]);
  return S_OK;
}

HRESULT CTableObject::FetchLast() {
  if (!rowsetOpen_) return E_UNEXPECTED;
  if (rows_.empty()) {
    // With no rows, position 0 equals rows_.size() and so counts as past the end for CurrentKey
    // and SaveRow.
    position_ = 0;
    ClearRecord();
    return DB_S_ENDOFROWSET;
  }
  position_ = static_cast<long>(rows_.size()) - 1;
  FillRecord(rows_.back());
  return S_OK;
}

// Counts by walking the rows, which overwrites the record, unsaved edits included, and leaves the
// object at the end. The caller must move again before reading a row.
long CTableObject::CountRowsImpl() {
  MoveFirst();
  if (m_bEOF) return 0;
  long count = 1;
  for (;;) {
    m_hr = FetchNext();
    if (m_hr != S_OK) {
      m_bEOF = true;
      break;
    }
    ++count;
  }
  return count;
}

// Runs the current filter and sort again. An empty result returns true with m_bEOF set; false
// means that the query itself failed.
bool CTableObject::RequeryRowset() {
  CloseRowset();
  m_hr = OpenRowset();
  if (FAILED(m_hr)) return false;
  m_bEOF = m_hr != S_OK;
  return true;
}

// Rows already in memory do not change with the statement; a requery is needed to see its effect.
HRESULT CTableObject::ExecuteStatement(const std::string& sql) {
  if (m_pSession == nullptr || !m_pSession->IsOpen()) {
    m_hr = E_FAIL;
    return m_hr;
  }
  m_hr = m_pSession->ExecuteSQL(sql);
  return m_hr;
}

bool CTableObject::SaveRow() {
  if (!m_bChanged) return false;
  // Cleared before the checks, so after a failed save the caller must set the flag again to retry.
  m_bChanged = false;
  if (!rowsetOpen_ || position_ < 0 || position_ >= static_cast<long>(rows_.size()) ||
      m_pSession == nullptr || !m_pSession->IsOpen()) {
    m_hr = E_UNEXPECTED;
    return false;
  }
  // Without a key column no WHERE clause could single out the row, so nothing is sent.
  if (keyColumn_.empty()) {
    m_hr = E_NOINTERFACE;
    return false;
  }
  Row& row = rows_[static_cast<size_t>(position_)];
  // Only what this row's edits changed is written, so that a column another session
  // changed meanwhile keeps that session's value. Each field is set against the value
  // read, in place; an unchanged one costs no copy.
  std::vector<Row::Change>& changed = saveChanges_;  // its room kept from row to row
  changed.clear();
  changed.reserve(fieldCount_);
  for (size_t i = 0; i < fieldCount_; ++i) {
    const FieldDef& f = fields_[i];
    const unsigned char* value = record_ + f.offset;
    const bool storedNull = row.IsNull(i);
    const std::string_view stored = row.Value(i);
    std::optional<std::string> out;  // none: NULL
    // In each case "continue" leaves the column out of the UPDATE, while "break" reaches the
    // push_back below with the new value, or with none for NULL.
    switch (f.type) {
      case FieldType::Text: {
        const char* chars = reinterpret_cast<const char*>(value);
        const std::string_view text(chars, *chars == 0 ? 0 : strnlen(chars, f.width));
        // Both signs are needed for NULL: a text put straight into the field counts even if the
        // status still says NULL. An empty text with status OK is written as "", also over a
        // stored NULL.
        if (status_[i] == DBSTATUS_S_ISNULL && text.empty()) {
          if (storedNull) continue;
        } else if (status_[i] == DBSTATUS_S_TRUNCATED && !storedNull &&
                   stored.compare(0, text.size(), text) == 0) {
          continue;  // untouched: the whole stored text stays, not the cut one
        } else {
          if (!storedNull && stored == text) continue;
          out = std::string(text);
        }
        break;
      }
      case FieldType::Int32: {
        int32_t v;
        std::memcpy(&v, value, sizeof v);
        // A NULL reads as 0; a caller that sets a value without touching the status
        // still means the value. A stored number is compared by value, as the record
        // shows it.
        if (status_[i] == DBSTATUS_S_ISNULL && v == 0) {
          if (storedNull) continue;
        } else {
          // Stored "007" and an edited 7 count as equal, so the stored spelling stays.
          if (!storedNull && StoredInt(stored) == v) continue;
          out = std::to_string(v);
        }
        break;
      }
      case FieldType::Timestamp: {
        DBTIMESTAMP ts;
        std::memcpy(&ts, value, sizeof ts);
        DBTIMESTAMP parsed{};
        // A year of 0 marks a timestamp that was not filled in; with a NULL status it stands for
        // NULL.
        if (status_[i] == DBSTATUS_S_ISNULL && ts.year == 0) {
          if (storedNull) continue;
        } else if (status_[i] == DBSTATUS_E_CANTCONVERTVALUE) {
          continue;  // the stored text stays
        } else if (!storedNull && ParseDbTimestamp(std::string(stored), &parsed) &&
                   std::memcmp(&parsed, &ts, sizeof ts) == 0) {
          continue;
        } else {
          out = FormatDbTimestamp(ts);
          // Two timestamps can differ as structures and still give the same text; then there is
          // nothing to write.
          if (!storedNull && stored == *out) continue;
        }
        break;
      }
    }
    changed.push_back({i, std::move(out)});
  }
  if (changed.empty()) {
    m_hr = S_OK;  // nothing edited: nothing to write
    return true;
  }
  std::vector<OdbcParam>& params = saveParams_;
  params.clear();
  params.reserve(changed.size() + 1);
  // The values must follow the order of the "?" marks: the changed columns in list order, then the
  // key.
  const std::string& sql = UpdateText(changed);
  for (const Row::Change& c : changed) {
    const FieldDef& f = fields_[c.column];
    if (!c.value)
      params.push_back(OdbcParam::Null());
    else if (f.type == FieldType::Int32)
      params.push_back(OdbcParam::Int(std::strtoll(c.value->c_str(), nullptr, 10)));
    else
      params.push_back(OdbcParam::Text(*c.value));
  }
  char* end = nullptr;
  long long key = std::strtoll(row.key.c_str(), &end, 10);
  // The key is bound as a number only if strtoll used all of it: "123" goes as an integer, "12A"
  // and "" as text.
  if (!row.key.empty() && end != nullptr && *end == 0)
    params.push_back(OdbcParam::Int(key));
  else
    params.push_back(OdbcParam::Text(row.key));
  m_hr = m_pSession->ExecuteSQL(sql, params);
  // On any result but S_OK the stored row keeps its old values, so a later save still finds the
  // same differences.
  if (m_hr != S_OK) return false;
  // Keeps the row in memory in step with the table, so that a second save or a move back compares
  // with and shows what was written.
  row.Apply(changed);
  return true;
}

const std::string& CTableObject::UpdateText(const std::vector<Row::Change>& changed) {
  // A long list saves rows that differ in the same few columns (the validation pass's
  // rules change the same ones in most rows): each set of columns is put in words once.
  std::string key;
  // The cache key is 2 bytes for each column ordinal. SaveRow lists the columns in ascending
  // order, so the same set makes the same key.
  key.reserve(changed.size() * sizeof(uint16_t));
  for (const Row::Change& c : changed) {
    const uint16_t column = static_cast<uint16_t>(c.column);
    key.append(reinterpret_cast<const char*>(&column), sizeof column);
  }
  // try_emplace puts in an empty text, which is filled in below through the reference. References
  // to unordered_map elements survive later insertions, so the returned one stays valid.
  auto [at, added] = updateTexts_.try_emplace(std::move(key));
  if (!added) return at->second;
  std::string& sql = at->second;
  sql.reserve(fromTable_.size() + keyColumn_.size() + 32 + changed.size() * 24);
  sql.append("UPDATE ").append(fromTable_).append(" SET ");
  for (size_t k = 0; k < changed.size(); ++k) {
    sql += k == 0 ? "[" : ", [";
    sql += fields_[changed[k].column].name;
    sql += "] = ?";
  }
  // Gives, for columns a and b, "UPDATE T SET [a] = ?, [b] = ? WHERE k = ?", with the key's mark
  // last.
  sql.append(" WHERE ").append(keyColumn_).append(" = ?");
  return sql;
}

// Packs the row into one block, offsets first. Two columns holding "ab" and NULL take 8 bytes of
// offsets and 2 of text: the ends are 10 and 10, the second with the top bit set.
void CTableObject::Row::Assign(const std::vector<std::string_view>& values,
                               const std::vector<bool>& nulls, size_t count,
                               const std::vector<int>* at) {
  count_ = count;
  auto place = [at](size_t i) { return at == nullptr ? static_cast<int>(i) : (*at)[i]; };
  size_t size = count * sizeof(uint32_t);
  for (size_t i = 0; i < count; ++i)
    if (place(i) >= 0) size += values[static_cast<size_t>(place(i))].size();
  block_.resize(size);
  char* ends = &block_[0];
  size_t end = count * sizeof(uint32_t);
  for (size_t i = 0; i < count; ++i) {
    const int from = place(i);
    bool null = true;
    if (from >= 0) {
      const std::string_view value = values[static_cast<size_t>(from)];
      // An empty value may come with no storage behind it (a NULL column's view).
      if (!value.empty()) std::memcpy(&block_[end], value.data(), value.size());
      end += value.size();
      null = nulls[static_cast<size_t>(from)];
    }
    // A NULL or unread column repeats the previous end, so its value is empty and the next one
    // still starts in the right place. Ends must stay below 2^31 to leave the top bit free.
    const uint32_t mark = static_cast<uint32_t>(end) | (null ? kNull : 0);
    std::memcpy(ends + i * sizeof mark, &mark, sizeof mark);
  }
}

// Changes must be in ascending column order, since the list is walked once beside the columns; one
// out of order would be passed over.
void CTableObject::Row::Apply(const std::vector<Change>& changes) {
  // The new block's size first, so that it is allocated once and each value copied once.
  size_t size = block_.size();
  for (const Change& c : changes) {
    size -= Value(c.column).size();
    if (c.value) size += c.value->size();
  }
  // Built apart from block_, because the views of the kept values point into the old block until
  // it is replaced at the end.
  std::string block(size, '\0');
  char* out = &block[0];
  size_t end = count_ * sizeof(uint32_t);
  size_t next = 0;
  for (size_t i = 0; i < count_; ++i) {
    bool null = IsNull(i);
    std::string_view value = Value(i);
    if (next < changes.size() && changes[next].column == i) {
      null = !changes[next].value;
      value = null ? std::string_view() : std::string_view(*changes[next].value);
      ++next;
    }
    if (!value.empty()) std::memcpy(out + end, value.data(), value.size());
    end += value.size();
    const uint32_t mark = static_cast<uint32_t>(end) | (null ? kNull : 0);
    std::memcpy(out + i * sizeof mark, &mark, sizeof mark);
  }
  block_ = std::move(block);
}

// Returns the end with its NULL bit still in place, which IsNull tests and Value masks off. The
// copy avoids relying on the alignment of a string's bytes.
uint32_t CTableObject::Row::End(size_t i) const {
  uint32_t end;
  std::memcpy(&end, block_.data() + i * sizeof end, sizeof end);
  return end;
}

// A value begins where the one before it ends, and the first begins right after the offsets. The
// view is good until Assign or Apply replaces the block.
std::string_view CTableObject::Row::Value(size_t i) const {
  const size_t begin = i == 0 ? count_ * sizeof(uint32_t) : (End(i - 1) & ~kNull);
  const size_t end = End(i) & ~kNull;
  return std::string_view(block_.data() + begin, end - begin);
}

// The filter, sort and session stay, so the rowset can be opened again. The record also keeps its
// last values until the next move.
void CTableObject::CloseRowset() {
  rows_.clear();
  rowsetOpen_ = false;
  position_ = -1;
}

void CTableObject::CloseDataSource() {
  // A lent session is neither closed nor forgotten here, so m_pSession still points to it
  // afterwards.
  if (m_pSession != nullptr && m_bOwnSession) {
    ownSession_.reset();
    m_pSession = nullptr;
    m_bOwnSession = false;
  }
}

void CTableObject::Close() {
  CloseRowset();
  CloseDataSource();
}

// Sets each field to zeros with a NULL status, the same state FillRecord gives a NULL column.
void CTableObject::ClearRecord() {
  for (size_t i = 0; i < fieldCount_; ++i) {
    std::memset(record_ + fields_[i].offset, 0, fields_[i].width);
    status_[i] = DBSTATUS_S_ISNULL;
    length_[i] = 0;
  }
}

void CTableObject::FillRecord(const Row& row) {
  // Each field is written whole: its value, and zeros after it (a NULL: zeros only).
  for (size_t i = 0; i < fieldCount_; ++i) {
    const FieldDef& f = fields_[i];
    unsigned char* value = record_ + f.offset;
    if (row.IsNull(i)) {
      std::memset(value, 0, f.width);
      status_[i] = DBSTATUS_S_ISNULL;
      length_[i] = 0;
      continue;
    }
    const std::string_view raw = row.Value(i);
    status_[i] = DBSTATUS_S_OK;
    switch (f.type) {
      case FieldType::Text: {
        // The characters the column holds, never half of one.
        const size_t n = FieldFitLength(f, raw);
        if (n > 0) std::memcpy(value, raw.data(), n);
        std::memset(value + n, 0, f.width - n);
        // The length is that of the whole stored text, even when the field holds less. A status of
        // truncated then tells SaveRow to compare only the part that was shown.
        length_[i] = static_cast<uint32_t>(raw.size());
        if (n < raw.size()) status_[i] = DBSTATUS_S_TRUNCATED;
        break;
      }
      case FieldType::Int32: {
        const int32_t v = StoredInt(raw);
        std::memcpy(value, &v, sizeof v);
        length_[i] = sizeof v;
        break;
      }
      case FieldType::Timestamp: {
        DBTIMESTAMP ts{};
        if (ParseDbTimestamp(std::string(raw), &ts)) {
          length_[i] = sizeof ts;
        } else {
          // This status makes SaveRow leave the column alone and GetTextAt return "", so an
          // unreadable date is not overwritten.
          status_[i] = DBSTATUS_E_CANTCONVERTVALUE;
          length_[i] = 0;
        }
        std::memcpy(value, &ts, sizeof ts);
        break;
      }
    }
  }
}

// Searches in order and ignores case; the first match wins. Loops over many rows should keep the
// ordinal.
int CTableObject::ColumnOrdinal(const std::string& name) const {
  for (size_t i = 0; i < fieldCount_; ++i)
    if (strcasecmp(fields_[i].name, name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

// Does no range or type check; its callers do both first.
char* CTableObject::TextField(size_t ordinal) const {
  return reinterpret_cast<char*>(record_ + fields_[ordinal].offset);
}

uint32_t CTableObject::GetStatus(const std::string& name) const {
  int i = ColumnOrdinal(name);
  // An unknown name reads as NULL, so it cannot be told from a real NULL here.
  return i < 0 ? DBSTATUS_S_ISNULL : status_[i];
}

uint32_t CTableObject::GetLength(const std::string& name) const {
  int i = ColumnOrdinal(name);
  return i < 0 ? 0 : length_[i];
}

std::string CTableObject::GetText(const std::string& name) const {
  return GetTextAt(ColumnOrdinal(name));
}

std::string_view CTableObject::TextViewAt(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= fieldCount_ || fields_[i].type != FieldType::Text)
    return std::string_view();
  const char* text = TextField(static_cast<size_t>(i));
  // The search for the zero is bounded by the field's width, in case a caller filled the field to
  // its last byte.
  return std::string_view(text, strnlen(text, fields_[i].width));
}

std::string CTableObject::GetTextAt(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= fieldCount_) return std::string();
  const FieldDef& f = fields_[i];
  switch (f.type) {
    case FieldType::Text: return std::string(TextViewAt(i));
    // A NULL number gives "0", not an empty text, because the record holds 0 for it; GetStatus
    // tells the two apart.
    case FieldType::Int32: return std::to_string(GetIntAt(i));
    case FieldType::Timestamp: {
      // Anything but status OK gives "", so a date put straight into the record needs its status
      // set as well.
      if (status_[i] != DBSTATUS_S_OK) return std::string();
      DBTIMESTAMP ts;
      std::memcpy(&ts, record_ + f.offset, sizeof ts);
      return FormatDbTimestamp(ts);
    }
  }
  return std::string();
}

int32_t CTableObject::GetInt(const std::string& name) const {
  return GetIntAt(ColumnOrdinal(name));
}

int32_t CTableObject::GetIntAt(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= fieldCount_ || fields_[i].type != FieldType::Int32)
    return 0;
  int32_t v;
  std::memcpy(&v, record_ + fields_[i].offset, sizeof v);
  return v;
}

bool CTableObject::SetText(const std::string& name, const std::string& text) {
  return SetTextAt(ColumnOrdinal(name), text);
}

bool CTableObject::SetTextAt(int i, const std::string& text) {
  if (i < 0 || static_cast<size_t>(i) >= fieldCount_ || fields_[i].type != FieldType::Text)
    return false;
  const FieldDef& f = fields_[i];
  char* field = TextField(static_cast<size_t>(i));
  const size_t n = FieldFitLength(f, text);
  // Zeroing the whole field first removes the rest of a longer old text and leaves the terminating
  // zero, since n is at most width - 1.
  std::memset(field, 0, f.width);
  std::memcpy(field, text.data(), n);
  status_[i] = DBSTATUS_S_OK;
  // The length is that of the cut text, unlike after a read, where it is that of the full stored
  // one.
  length_[i] = static_cast<uint32_t>(n);
  return true;
}

size_t CTableObject::TextCapacity(const std::string& name) const {
  const int i = ColumnOrdinal(name);
  if (i < 0 || fields_[i].type != FieldType::Text) return 0;
  return fields_[i].chars;
}

bool CTableObject::SetInt(const std::string& name, int32_t value) {
  return SetIntAt(ColumnOrdinal(name), value);
}

bool CTableObject::SetIntAt(int i, int32_t value) {
  if (i < 0 || static_cast<size_t>(i) >= fieldCount_ || fields_[i].type != FieldType::Int32)
    return false;
  std::memcpy(record_ + fields_[i].offset, &value, sizeof value);
  // With status OK a 0 is saved as the number 0, even over a stored NULL; a 0 put straight into
  // the field of a NULL column stays NULL.
  status_[i] = DBSTATUS_S_OK;
  length_[i] = sizeof value;
  return true;
}

bool CTableObject::SetNull(const std::string& name) {
  int i = ColumnOrdinal(name);
  if (i < 0) return false;
  // Works for each field type. The zeros matter as much as the status, because SaveRow takes a
  // non-zero value as meant.
  std::memset(record_ + fields_[i].offset, 0, fields_[i].width);
  status_[i] = DBSTATUS_S_ISNULL;
  length_[i] = 0;
  return true;
}

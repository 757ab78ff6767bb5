// Shared shape of the local table objects: a fixed SELECT with a filter and a sort
// text, a row record bound column by column, moves over the result, Save of the edited
// row, and the last HRESULT and end flag that the callers test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/HResult.h"
#include "platform/OdbcParam.h"
#include "platform/OdbcTypes.h"

class OdbcSession;

enum class FieldType { Int32, Text, Timestamp };

// One bound column of a row record: where its value field lies in the record and how
// wide it is (text: bytes including the terminating zero), and for a text the characters
// the column holds.
struct FieldDef {
  const char* name;
  FieldType type;
  size_t offset;
  size_t width;
  size_t chars;
};

class CTableObject {
 public:
  virtual ~CTableObject();
  CTableObject(const CTableObject&) = delete;
  CTableObject& operator=(const CTableObject&) = delete;

  std::string m_strWhere;    // filter without the word WHERE; empty: no filter
  std::string m_strOrderBy;  // sort without the words ORDER BY; empty: no sort
  // A filter whose values are bound to its "?" marks, so that a loop that looks up one
  // row after another prepares the text once. The values belong to this filter text
  // only: once m_strWhere is set to anything else they are not sent.
  void SetFilter(const std::string& where, std::vector<OdbcParam> params);
  // The next Open reads only the columns of `ordinals` (0-based), for a reader that uses
  // no other: the others read as NULL and, unread, are left as stored by a Save. Every
  // Open after that one reads all the columns again.
  void ReadOnlyOnce(std::vector<int> ordinals);
  OdbcSession* m_pSession = nullptr;
  bool m_bOwnSession = false;
  bool m_bEOF = false;
  bool m_bChanged = false;
  HRESULT m_hr = S_OK;

  // Opens the data source and a session that this object owns.
  HRESULT OpenDataSource(const std::string& dataSource);
  // Takes the given session, or opens its own when none is given; then OpenRowset.
  HRESULT OpenTable(OdbcSession* session, const std::string& dataSource);
  HRESULT OpenRowset();
  // Runs the fixed SELECT with the filter and sort and moves to the first row.
  HRESULT Open();
  void MoveFirst();
  void CloseDataSource();
  void Close();

  // The text the last Open sent: "%s WHERE %s ORDER BY %s" of the fixed SELECT, the
  // filter and the sort (each part only when set).
  const std::string& CommandText() const { return commandText_; }
  const std::string& FixedSelect() const { return fixedSelect_; }
  bool IsRowsetOpen() const { return rowsetOpen_; }
  // The rows the last Open read (0 when none is open).
  size_t RowsRead() const { return rows_.size(); }
  // The key column's value of the current row (CurrentDay: DOSRecID); "" without one.
  std::string CurrentKey() const;

  // Access to the row record by column name, for callers that do not use the fields.
  size_t ColumnCount() const { return fieldCount_; }
  int ColumnOrdinal(const std::string& name) const;  // 0-based, -1 when unknown
  uint32_t GetStatus(const std::string& name) const;
  uint32_t GetLength(const std::string& name) const;
  bool IsNull(const std::string& name) const { return GetStatus(name) == DBSTATUS_S_ISNULL; }
  std::string GetText(const std::string& name) const;
  int32_t GetInt(const std::string& name) const;
  // Edits of the current row: the text is cut to the characters the column holds; status
  // OK and length (in bytes) set. The caller then sets m_bChanged and calls Save.
  bool SetText(const std::string& name, const std::string& text);
  bool SetInt(const std::string& name, int32_t value);
  bool SetNull(const std::string& name);
  // The same by the column's 0-based ordinal (from ColumnOrdinal), for a loop over many
  // rows that looks each name up once; an ordinal out of range reads as an unknown name.
  std::string GetTextAt(int ordinal) const;
  // A text column's value as GetTextAt gives it, seen in the record (valid until the
  // record changes); empty for an ordinal out of range or not a text column.
  std::string_view TextViewAt(int ordinal) const;
  int32_t GetIntAt(int ordinal) const;
  bool SetTextAt(int ordinal, const std::string& text);
  bool SetIntAt(int ordinal, int32_t value);
  // The characters a text column holds; 0 for a name that is not a text column.
  size_t TextCapacity(const std::string& name) const;

 protected:
  CTableObject(std::string selectList, std::string fromTable, std::string keyColumn,
               const FieldDef* fields, size_t fieldCount, void* record, uint32_t* status,
               uint32_t* length);

  bool RequeryRowset();
  HRESULT FetchNext();
  HRESULT FetchLast();
  long CountRowsImpl();
  bool SaveRow();
  HRESULT ExecuteStatement(const std::string& sql);
  // Name given to OpenTable when none is set; only the CurrentDay object has one.
  virtual std::string DefaultDataSource() const { return std::string(); }

 private:
  // One row as read, its values in one block so that a long result costs one allocation
  // per row: the end offset of each value (the top bit marks a NULL), then the texts.
  class Row {
   public:
    // `at` gives each column's place in `values` (-1: not read, NULL); none: in order.
    void Assign(const std::vector<std::string_view>& values, const std::vector<bool>& nulls,
                size_t count, const std::vector<int>* at);
    // A column's new value (none: NULL), in column order in a list of changes.
    struct Change {
      size_t column;
      std::optional<std::string> value;
    };
    // The row with the listed columns' values replaced and the others kept.
    void Apply(const std::vector<Change>& changes);
    bool IsNull(size_t i) const { return End(i) & kNull; }
    std::string_view Value(size_t i) const;
    std::string key;

   private:
    static constexpr uint32_t kNull = 0x80000000u;
    uint32_t End(size_t i) const;
    size_t count_ = 0;
    std::string block_;
  };

  // "UPDATE <table> SET [a] = ?, ... WHERE <key> = ?" of the changed columns, made once
  // for each set of columns.
  const std::string& UpdateText(const std::vector<Row::Change>& changed);
  void CloseRowset();
  void ClearRecord();
  void FillRecord(const Row& row);
  char* TextField(size_t ordinal) const;

  std::string fixedSelect_;
  std::string selectList_;
  std::string fromTable_;
  std::string keyColumn_;
  const FieldDef* fields_;
  size_t fieldCount_;
  unsigned char* record_;
  uint32_t* status_;
  uint32_t* length_;

  std::string commandText_;
  std::unique_ptr<OdbcSession> ownSession_;
  std::vector<Row> rows_;
  long position_ = -1;
  std::string paramsWhere_;
  std::vector<OdbcParam> whereParams_;
  std::vector<int> readOnce_;
  std::unordered_map<std::string, std::string> updateTexts_;  // by the changed columns
  std::vector<Row::Change> saveChanges_;  // a Save's changes and values, kept for their room
  std::vector<OdbcParam> saveParams_;
  bool rowsetOpen_ = false;
};

// A text column is listed by its width in the database's single-byte code page: `width`
// bytes hold `width` - 1 characters and the terminating zero. Here texts are UTF-8, whose
// characters take up to 4 bytes each, so the value field is as wide as that many
// characters need: a name in any alphabet fits whole wherever the column holds it.
#define PV_TEXT_BYTES(width) (((width)-1) * 4 + 1)

// Builds the FieldDef of a record member.
#define PV_FIELD_INT(Record, name) \
  {#name, FieldType::Int32, offsetof(Record, name), sizeof(int32_t), 0},
#define PV_FIELD_TEXT(Record, name, width) \
  {#name, FieldType::Text, offsetof(Record, name), PV_TEXT_BYTES(width), (width)-1},
#define PV_FIELD_TIME(Record, name) \
  {#name, FieldType::Timestamp, offsetof(Record, name), sizeof(DBTIMESTAMP), 0},

// Declare the value fields of a row record from a column list.
#define PV_MEMBER_INT(name) int32_t name;
#define PV_MEMBER_TEXT(name, width) char name[PV_TEXT_BYTES(width)];
#define PV_MEMBER_TIME(name) DBTIMESTAMP name;

// "a, b, c" or "[a], [b], [c]" of a row record's columns.
std::string BuildSelectList(const FieldDef* fields, size_t count, bool brackets);

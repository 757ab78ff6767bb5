/*
 * Ties the call list's record to the shared table object: one column list fills the field table,
 * from which the constructor has the SELECT list built.
 */
#include "core/CurrentDayTable.h"

namespace {

#define CD_I(name) PV_FIELD_INT(CCurrentDayRecord, name)
#define CD_T(name, width) PV_FIELD_TEXT(CCurrentDayRecord, name, width)
#define CD_D(name) PV_FIELD_TIME(CCurrentDayRecord, name)
const FieldDef kFields[] = {PV_CURRENTDAY_COLUMNS(CD_I, CD_T, CD_D)};
#undef CD_I
#undef CD_T
#undef CD_D

static_assert(sizeof kFields / sizeof kFields[0] == CCurrentDayRecord::kColumns, "54 columns");

}  // namespace

CCurrentDayTable::CCurrentDayTable()
    : CCurrentDayRecord(),
      CTableObject(BuildSelectList(kFields, kColumns, false), "CurrentDay", "DOSRecID", kFields,
                   kColumns, static_cast<CCurrentDayRecord*>(this), m_status, m_length) {}

// Anything but S_OK, a failed fetch included, sets m_bEOF, so a loop on it ends; m_hr keeps the
// result.
HRESULT CCurrentDayTable::MoveNext() {
  m_hr = FetchNext();
  if (m_hr != S_OK) m_bEOF = true;
  return m_hr;
}

HRESULT CCurrentDayTable::MoveLast() {
  m_hr = FetchLast();
  if (m_hr != S_OK) m_bEOF = true;
  return m_hr;
}

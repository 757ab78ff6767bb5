#include "core/PreviousDayTable.h"

namespace {

#define PD_I(name) PV_FIELD_INT(CPreviousDayRecord, name)
#define PD_T(name, width) PV_FIELD_TEXT(CPreviousDayRecord, name, width)
#define PD_D(name) PV_FIELD_TIME(CPreviousDayRecord, name)
const FieldDef kFields[] = {PV_PREVIOUSDAY_COLUMNS(PD_I, PD_T, PD_D)};
#undef PD_I
#undef PD_T
#undef PD_D

static_assert(sizeof kFields / sizeof kFields[0] == CPreviousDayRecord::kColumns, "42 columns");

}  // namespace

// The table has no key column of its own in the row record; the SQLite row id
// identifies the row that Save writes back.
CPreviousDayTable::CPreviousDayTable()
    : CPreviousDayRecord(),
      CTableObject(BuildSelectList(kFields, kColumns, true), "[PreviousDay]", "rowid", kFields,
                   kColumns, static_cast<CPreviousDayRecord*>(this), m_status, m_length) {}

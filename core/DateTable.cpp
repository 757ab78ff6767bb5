#include "core/DateTable.h"

namespace {
const FieldDef kFields[] = {PV_FIELD_TIME(CDateRecord, Date)};
}  // namespace

CDateTable::CDateTable()
    : CDateRecord(),
      CTableObject("[Date]", "[Date]", std::string(), kFields, kColumns,
                   static_cast<CDateRecord*>(this), m_status, m_length) {}

// The day in use: the Date table object ("SELECT [Date] FROM [Date]").
#pragma once

#include "core/TableObject.h"

struct CDateRecord {
  static constexpr size_t kColumns = 1;
  DBTIMESTAMP Date;
  uint32_t m_status[kColumns];
  uint32_t m_length[kColumns];
};

class CDateTable : public CDateRecord, public CTableObject {
 public:
  CDateTable();
};

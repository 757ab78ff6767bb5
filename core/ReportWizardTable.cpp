/*
 * Turns the record's column list into a field table and hands it, with the record's own buffers,
 * to the table object.
 */
#include "core/ReportWizardTable.h"

namespace {

#define RW_I(name) PV_FIELD_INT(CReportWizardRecord, name)
#define RW_T(name, width) PV_FIELD_TEXT(CReportWizardRecord, name, width)
#define RW_D(name) PV_FIELD_TIME(CReportWizardRecord, name)
const FieldDef kFields[] = {PV_REPORTWIZARD_COLUMNS(RW_I, RW_T, RW_D)};
#undef RW_I
#undef RW_T
#undef RW_D

// Stops the build when the column list and kColumns disagree.
static_assert(sizeof kFields / sizeof kFields[0] == CReportWizardRecord::kColumns, "46 columns");

}  // namespace

// As PreviousDay, the SQLite row id identifies the row that Save writes back.
CReportWizardTable::CReportWizardTable()
    : CReportWizardRecord(),
      CTableObject(BuildSelectList(kFields, kColumns, true), "[ReportWizard]", "rowid", kFields,
                   kColumns, static_cast<CReportWizardRecord*>(this), m_status, m_length) {}

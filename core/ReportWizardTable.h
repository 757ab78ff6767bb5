// Rows of the service's reports: the ReportWizard table object on the shared session.
#pragma once

#include "core/TableObject.h"

// clang-format off
#define PV_REPORTWIZARD_COLUMNS(I, T, D)                                                    \
  I(CallID) T(ContactFirstName, 51) T(ContactLastName, 51) T(ContactTitle, 51)             \
  T(DayPhone, 51) T(Forename, 51) T(Marks, 51) T(RecID, 51) T(Relationship, 51)            \
  I(SchoolID) T(Session, 51) T(Status, 51) T(Surname, 51) I(TempTableID) T(TimeAdded, 51)  \
  T(Yr_Reg, 51) T(Response1, 51) T(Response2, 176) T(DateExpected, 51) T(Phone2, 51)       \
  T(Phone3, 51) T(Phone4, 51) T(Phone5, 51) T(ContactFirstName2, 51)                       \
  T(ContactLastName2, 51) T(ContactTitle2, 51) T(Email, 51) I(Block1) I(Block2) I(Block3)  \
  I(Block4) I(Block5) T(MsgPath, 121) T(TextMessage, 351) T(Yr, 51) T(Reg, 51)             \
  T(TimeResponse, 51) D(DateFrom) D(DateTo) I(CountResponses) I(CountTruants) D(Date)      \
  T(LastNo, 51) T(House, 51) I(Language) I(Block6)
// clang-format on

struct CReportWizardRecord {
  // Must equal the number of entries in the column list, since it sizes both arrays below and is
  // passed on as the field count.
  static constexpr size_t kColumns = 46;
  // Expands the same list that the field table is built from, so members and field descriptions
  // keep the same names and order.
  PV_REPORTWIZARD_COLUMNS(PV_MEMBER_INT, PV_MEMBER_TEXT, PV_MEMBER_TIME)
  uint32_t m_status[kColumns];
  uint32_t m_length[kColumns];
};

// The record is the first base and so is constructed before CTableObject, whose constructor
// receives pointers into it.
class CReportWizardTable : public CReportWizardRecord, public CTableObject {
 public:
  CReportWizardTable();

  bool Requery() { return RequeryRowset(); }
  // Passes the HRESULT through, where Requery and Save give only a bool.
  HRESULT MoveNext() { return FetchNext(); }
  bool Save() { return SaveRow(); }
  HRESULT ExecuteSQL(const std::string& sql) { return ExecuteStatement(sql); }
};

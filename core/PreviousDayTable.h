// Results of calls of earlier days: the PreviousDay table object on the shared session.
#pragma once

#include "core/TableObject.h"

// clang-format off
#define PV_PREVIOUSDAY_COLUMNS(I, T, D)                                                     \
  I(CallID) T(ContactFirstName, 51) T(ContactLastName, 51) T(ContactTitle, 51)             \
  T(DayPhone, 51) T(Forename, 51) T(Marks, 51) T(RecID, 51) T(Relationship, 51)            \
  I(SchoolID) T(Session, 51) T(Status, 51) T(Surname, 51) I(TempTableID) T(TimeAdded, 51)  \
  T(Yr_Reg, 51) T(Response1, 51) T(Response2, 176) T(DateExpected, 51)                     \
  T(ContactFirstName2, 51) T(ContactLastName2, 51) T(ContactTitle2, 51) T(Phone2, 51)      \
  T(Phone3, 51) T(Phone4, 51) T(Phone5, 51) T(Email, 51) I(Block1) I(Block2) I(Block3)     \
  I(Block4) I(Block5) T(MsgPath, 121) T(TextMessage, 351) T(Yr, 26) T(Reg, 26)             \
  T(TimeResponse, 51) T(LastNo, 51) T(House, 51) D(Date) I(Language) I(Block6)
// clang-format on

struct CPreviousDayRecord {
  static constexpr size_t kColumns = 42;
  PV_PREVIOUSDAY_COLUMNS(PV_MEMBER_INT, PV_MEMBER_TEXT, PV_MEMBER_TIME)
  uint32_t m_status[kColumns];
  uint32_t m_length[kColumns];
};

class CPreviousDayTable : public CPreviousDayRecord, public CTableObject {
 public:
  CPreviousDayTable();

  bool Requery() { return RequeryRowset(); }
  // The result is returned only; the callers set the end flag themselves.
  HRESULT MoveNext() { return FetchNext(); }
  bool Save() { return SaveRow(); }
  HRESULT ExecuteSQL(const std::string& sql) { return ExecuteStatement(sql); }
};

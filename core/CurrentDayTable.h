// The day's call list: the CurrentDay table object, which opens and owns the session
// that the other table objects share and runs the program's statements.
#pragma once

#include "core/TableObject.h"

// clang-format off
#define PV_CURRENTDAY_COLUMNS(I, T, D)                                                      \
  I(CallID) T(ContactFirstName, 51) T(ContactLastName, 51) T(ContactTitle, 21)             \
  T(DayPhone, 21) T(Forename, 51) T(Marks, 21) T(RecID, 51) T(Relationship1, 51)           \
  I(SchoolID) T(Session, 21) T(Status, 51) T(Surname, 51) I(TempTableID) T(TimeAdded, 21)  \
  T(Yr_Reg, 51) T(Response1, 51) T(Response2, 51) T(DateExpected, 51) T(Phone2, 21)        \
  T(Phone3, 21) T(Phone4, 21) T(Phone5, 21) T(ContactFirstName2, 51)                       \
  T(ContactLastName2, 51) T(ContactTitle2, 21) T(Email, 76) I(Block1) I(Block2) I(Block3)  \
  I(Block4) I(Block5) T(MsgPath, 121) T(TextMessage, 351) T(Yr, 26) T(Reg, 26)            \
  T(TimeResponse, 21) T(LastNo, 21) T(Relationship2, 51) T(ParRecID, 51) T(House, 51)      \
  T(LastAbsent, 26) I(Language) T(MotherTongue, 51) T(TextReplyNo, 21) I(Block6)           \
  T(Phone1Desc, 51) T(Phone2Desc, 51) T(Phone3Desc, 51) T(Phone4Desc, 51)                  \
  T(Phone5Desc, 51) I(MonitorGroup) T(EmailDesc, 51) I(MinsLate)
// clang-format on

struct CCurrentDayRecord {
  static constexpr size_t kColumns = 54;
  PV_CURRENTDAY_COLUMNS(PV_MEMBER_INT, PV_MEMBER_TEXT, PV_MEMBER_TIME)
  uint32_t m_status[kColumns];
  uint32_t m_length[kColumns];
};

class CCurrentDayTable : public CCurrentDayRecord, public CTableObject {
 public:
  CCurrentDayTable();

  // Requery: TRUE/FALSE as the callers test it; the HRESULT is in m_hr.
  bool Requery() { return RequeryRowset(); }
  HRESULT MoveNext();
  HRESULT MoveLast();
  long CountRows() { return CountRowsImpl(); }
  bool Save() { return SaveRow(); }
  // The program-wide SQL runner: one statement without a result set on the session.
  HRESULT ExecuteSQL(const std::string& sql) { return ExecuteStatement(sql); }

 protected:
  std::string DefaultDataSource() const override { return "PV_DATA_P"; }
};

// The values of one CurrentDay row that the contact and status rules read and rewrite.
// A NULL column is an empty text here. Widths are those of the table's columns.
#pragma once

#include <cstddef>
#include <string>

namespace calllist {

constexpr std::size_t kStatusWidth = 50;
constexpr std::size_t kNameWidth = 50;
constexpr std::size_t kTitleWidth = 20;
constexpr std::size_t kPhoneWidth = 20;

struct CallListRow {
  std::string RecID;
  std::string Status;
  std::string Session;
  std::string Forename;
  std::string Surname;
  std::string House;
  std::string ContactTitle;
  std::string ContactFirstName;
  std::string ContactLastName;
  std::string Relationship1;
  std::string ContactTitle2;
  std::string ContactFirstName2;
  std::string ContactLastName2;
  std::string Relationship2;
  std::string DayPhone;
  std::string Phone2;
  std::string Phone3;
  std::string Phone4;
  std::string Phone5;
  std::string Phone1Desc;
  std::string Phone2Desc;
  std::string Phone3Desc;
  std::string Phone4Desc;
  std::string Phone5Desc;
  std::string Email;
  int Block1 = 0;
  int Block2 = 0;
  int Block3 = 0;
  int Block4 = 0;
  int Block5 = 0;
  int Block6 = 0;  // the e-mail address
};

// Slot i (0 to 4) is DayPhone, Phone2 .. Phone5 with its description and block flag.
inline std::string& PhoneSlot(CallListRow& r, int i) {
  static std::string CallListRow::*const kSlots[5] = {&CallListRow::DayPhone, &CallListRow::Phone2,
                                                      &CallListRow::Phone3, &CallListRow::Phone4,
                                                      &CallListRow::Phone5};
  return r.*kSlots[i];
}

inline std::string& PhoneDescSlot(CallListRow& r, int i) {
  static std::string CallListRow::*const kSlots[5] = {
      &CallListRow::Phone1Desc, &CallListRow::Phone2Desc, &CallListRow::Phone3Desc,
      &CallListRow::Phone4Desc, &CallListRow::Phone5Desc};
  return r.*kSlots[i];
}

inline int& BlockSlot(CallListRow& r, int i) {
  static int CallListRow::*const kSlots[5] = {&CallListRow::Block1, &CallListRow::Block2,
                                              &CallListRow::Block3, &CallListRow::Block4,
                                              &CallListRow::Block5};
  return r.*kSlots[i];
}

}  // namespace calllist

// The CurrentDay columns behind each field of a call-list row: what the validation pass
// reads of a row and may write back.
#pragma once

#include "calllist/CallListRow.h"

namespace calllist {

// Pairs a column name with a pointer to a row member, so that one loop can serve all the text
// fields: for an entry col, row.*col.field is the string to read or write.
struct CallListTextColumn {
  const char* name;
  std::string CallListRow::*field;
};

// The same pairing for int members, which need a pointer type of their own.
struct CallListIntColumn {
  const char* name;
  int CallListRow::*field;
};

// The entry named Status reaches row.Status. Change a name and its member together: the compiler
// checks that the member is a string, not that it belongs to the name beside it.
inline constexpr CallListTextColumn kCallListTextColumns[] = {
    {"RecID", &CallListRow::RecID},
    {"Status", &CallListRow::Status},
    {"Session", &CallListRow::Session},
    {"Forename", &CallListRow::Forename},
    {"Surname", &CallListRow::Surname},
    {"House", &CallListRow::House},
    {"ContactTitle", &CallListRow::ContactTitle},
    {"ContactFirstName", &CallListRow::ContactFirstName},
    {"ContactLastName", &CallListRow::ContactLastName},
    {"Relationship1", &CallListRow::Relationship1},
    {"ContactTitle2", &CallListRow::ContactTitle2},
    {"ContactFirstName2", &CallListRow::ContactFirstName2},
    {"ContactLastName2", &CallListRow::ContactLastName2},
    {"Relationship2", &CallListRow::Relationship2},
    {"DayPhone", &CallListRow::DayPhone},
    {"Phone2", &CallListRow::Phone2},
    {"Phone3", &CallListRow::Phone3},
    {"Phone4", &CallListRow::Phone4},
    {"Phone5", &CallListRow::Phone5},
    {"Phone1Desc", &CallListRow::Phone1Desc},
    {"Phone2Desc", &CallListRow::Phone2Desc},
    {"Phone3Desc", &CallListRow::Phone3Desc},
    {"Phone4Desc", &CallListRow::Phone4Desc},
    {"Phone5Desc", &CallListRow::Phone5Desc},
    {"Email", &CallListRow::Email},
};

inline constexpr CallListIntColumn kCallListIntColumns[] = {
    {"Block1", &CallListRow::Block1}, {"Block2", &CallListRow::Block2},
    {"Block3", &CallListRow::Block3}, {"Block4", &CallListRow::Block4},
    {"Block5", &CallListRow::Block5}, {"Block6", &CallListRow::Block6},
};

}  // namespace calllist

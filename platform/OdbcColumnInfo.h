// What the driver says of one column of a result set.
#pragma once

#include <cstddef>
#include <string>

struct OdbcColumnInfo {
  std::string name;
  short sqlType = 0;  // SQL_INTEGER, SQL_VARCHAR, SQL_TYPE_TIMESTAMP, ...
  size_t size = 0;    // declared width (characters) or precision
  bool nullable = true;
};

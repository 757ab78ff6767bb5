// A database error raised to the caller with the driver's text, the role the class
// library's database exception plays for the report-file readers.
#pragma once

#include <stdexcept>
#include <string>

class CDBException : public std::runtime_error {
 public:
  explicit CDBException(const std::string& text) : std::runtime_error(text) {}
  const char* ErrorText() const { return what(); }
};

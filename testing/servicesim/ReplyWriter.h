#pragma once

#include <string>

#include "testing/servicesim/RowsetReader.h"

namespace pv::sim {

// Builds reply texts in the shapes the program reads: record replies (elements
// inside an "xml" root that ends the text with "</xml>"), and code replies whose
// number is the last element of the text with a start tag long enough that the
// program's window on the reply's last characters begins inside that tag.
class ReplyWriter {
 public:
  ReplyWriter();

  // Adds one record element with the fields as child elements, in order.
  void AddRecord(const std::string& element, const Fields& fields);
  std::string Records() const;

  static std::string Code(const std::string& value);
  // A reply of the log-in checks in one of the forms a service may use: "r" (as Code),
  // "string" (a declaration and <string xmlns="http://tempuri.org/">), "int" (codes in
  // <int xmlns="http://tempuri.org/">, session hashes in <string ...>), "bare" (<string>
  // alone). An unknown form is answered as "r".
  static std::string LoginCode(const std::string& value, const std::string& form);
  static bool IsLoginForm(const std::string& form);
  static std::string Escape(const std::string& text);

 private:
  std::string body_;
};

}  // namespace pv::sim

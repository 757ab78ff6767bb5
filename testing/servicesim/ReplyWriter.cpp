#include "testing/servicesim/ReplyWriter.h"

namespace pv::sim {

namespace {
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
}

ReplyWriter::ReplyWriter() = default;

void ReplyWriter::AddRecord(const std::string& element, const Fields& fields) {
  body_ += "<" + element + ">";
  for (const auto& f : fields)
    body_ += "<" + f.first + ">" + Escape(f.second) + "</" + f.first + ">";
  body_ += "</" + element + ">\r\n";
}

std::string ReplyWriter::Records() const {
  return std::string(kDeclaration) + "<xml>\r\n" + body_ + "</xml>";
}

std::string ReplyWriter::Code(const std::string& value) {
  // The log-in check reads the last 50 characters and the other code readers the last
  // 10: the first ">" in that window must be the end of this start tag, so the end
  // tag is short and the start tag long. Codes of up to five characters fit the short
  // window; session hashes (up to 45 characters) the long one.
  return std::string(kDeclaration) +
         "<r xmlns=\"urn:parvisto-service:reply:code-value-of-the-request\">" + Escape(value) +
         "</r>";
}

std::string ReplyWriter::LoginCode(const std::string& value, const std::string& form) {
  const std::string ns = " xmlns=\"http://tempuri.org/\"";
  const bool number = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
  if (form == "string" || (form == "int" && !number))
    return std::string(kDeclaration) + "<string" + ns + ">" + Escape(value) + "</string>";
  if (form == "int")
    return std::string(kDeclaration) + "<int" + ns + ">" + Escape(value) + "</int>";
  if (form == "bare") return "<string>" + Escape(value) + "</string>";
  return Code(value);
}

bool ReplyWriter::IsLoginForm(const std::string& form) {
  return form == "r" || form == "string" || form == "int" || form == "bare";
}

std::string ReplyWriter::Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace pv::sim

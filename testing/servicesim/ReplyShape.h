#pragma once

#include <string>

namespace pv::sim {

// Answers in another form the service may use, so that the program's readers meet more than
// our own writer's shape. `shape` names any of: "dashes" (dd/mm/yyyy dates as dd-mm-yyyy),
// "pretty" (record replies indented, each value between line breaks), "utf16" (the body in
// UTF-16LE with its byte-order mark, declared and labelled so). "" leaves the reply alone.
struct ShapedReply {
  std::string body;
  std::string contentType;
};
ShapedReply ShapeReply(const std::string& body, const std::string& contentType,
                       const std::string& shape);
bool IsReplyShape(const std::string& shape);

}  // namespace pv::sim

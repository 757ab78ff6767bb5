/*
 * Turns the raw bytes of a version reply into text, reads the application records from that text
 * and judges whether one build is newer than another. AssembleReply's result is in the form that
 * ReadApplications loads, and a record's BuildRef can go straight to IsNewer. The functions share
 * no state.
 */
#include "updaters/pvupdate4/VersionReply.h"

#include "core/VersionNumber.h"
#include "platform/TextDecoder.h"
#include "platform/XmlDocument.h"

namespace versionreply {

std::string AssembleReply(const std::string& bytes, const std::string& contentType) {
  const pv::DecodedText decoded = pv::DecodeXmlBytes(bytes, contentType);
  const std::string& body = decoded.ok() ? decoded.text : bytes;
  constexpr size_t kPiece = 1999;
  std::string reply;
  for (size_t at = 0; at < body.size(); at += kPiece) {
    std::string piece = body.substr(at, kPiece);
    const size_t zero = piece.find('\0');
    // A zero byte or closing tag ends its own piece, not the loop. With 3000 bytes and a zero at
    // 100, the reply holds bytes 0 to 99 and 1999 to 2999.
    if (zero != std::string::npos) piece.erase(zero);
    const size_t tag = piece.find("</xml>", 1);
    if (tag != std::string::npos) piece.erase(tag + 6);
    reply += piece;
  }
  return reply;
}

bool ReadApplications(const std::string& reply, std::vector<AppVersion>* applications) {
  CXmlDocument doc;
  if (!doc.LoadXML(reply)) return false;
  for (const CXmlNode& app : doc.GetElementsByTagName("Application")) {
    AppVersion v;
    for (const CXmlNode& child : app.Children()) {
      if (!child.IsElement()) continue;
      const std::string name = child.Name();
      if (name == "BuildRef")
        v.BuildRef = child.Text();
      else if (name == "ProcessName")
        v.ProcessName = child.Text();
      else if (name == "CheckVersion")
        v.CheckVersion = child.Text();
    }
    // Records are appended to what the vector already holds, and an Application without known
    // children still adds an empty record.
    applications->push_back(v);
  }
  return true;
}

bool IsNewer(const std::string& buildRef, const std::string& installed) {
  if (buildRef.empty()) return false;
  if (installed.empty()) return true;
  return CompareVersions(buildRef, installed) > 0;
}

}  // namespace versionreply

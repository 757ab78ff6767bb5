#include "reports/MessageTemplate.h"

#include <cctype>

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "server/ReplyReader.h"

namespace templates {

namespace {

// The control words of RTF that begin with "n" and that letters written by word
// processors carry; "\n" before the rest of one of these is that word.
const char* const kWordsWithN[] = {
    "nowidctlpar", "nosupersub",       "noproof",        "nonshppict",     "nonesttables",
    "nestcell",    "nestrow",          "nesttableprops", "nobrkwrptbl",    "nolnhtadjtbl",
    "nocolbal",    "noextrasprl",      "nowrap",         "nosnaplinegrid", "nofchars",
    "nofcharsws",  "nofpages",         "nofwords",       "noline",         "nocwrap",
    "nooverflow",  "noqfpromote",      "nouicompat",     "nospaceforul",   "nolead",
    "noxlattoyen", "notabind",         "nojkernpunct",   "nobreak",        "nonetworkdrawing",
    "notcvasp",    "notbrkcnstfrctbl", "nogrowautofit",  "nolnhtadjtbl",   "nottmrgpar",
    "nobrkhyph",   "nospaceforul",     "noultrlspc",     "noxlattoyen"};

bool BeginsRtfWord(const std::string& body, size_t afterBackslash) {
  size_t end = afterBackslash;
  while (end < body.size() && std::isalpha(static_cast<unsigned char>(body[end]))) ++end;
  const std::string word = body.substr(afterBackslash, end - afterBackslash);
  for (const char* known : kWordsWithN)
    if (word == known) return true;
  return false;
}

}  // namespace

bool ReadTemplates(const std::string& reply, TemplateArray* out, std::string* error) {
  out->assign(1, CMessageTemplate());
  CXmlDocument xml;
  if (!xml.LoadXML(reply)) {
    if (error) *error = xml.ParseError();
    return false;
  }
  const std::vector<CXmlNode> elements = xml.GetElementsByTagName("Template");
  out->assign(elements.size() + 1, CMessageTemplate());
  for (size_t i = 0; i < elements.size(); ++i) {
    CMessageTemplate& t = (*out)[i];
    std::string* fields[] = {&t.MessageID, &t.MessageType, &t.MessageBody, &t.MessageTitle,
                             &t.SchoolID,  &t.EmailAM,     &t.EmailPM,     &t.EmailLATE,
                             &t.SMSAM,     &t.SMSPM,       &t.SMSLATE};
    static const char* const names[] = {"MessageID", "MessageType", "MessageBody", "MessageTitle",
                                        "SchoolID",  "EmailAM",     "EmailPM",     "EmailLATE",
                                        "SMSAM",     "SMSPM",       "SMSLATE"};
    for (const CXmlNode& child : elements[i].Children()) {
      if (!child.IsElement()) continue;
      const std::string name = child.Name();
      for (size_t f = 0; f < 11; ++f)
        if (name == names[f]) *fields[f] = child.Text();
    }
  }
  return true;
}

std::string BodyToText(const std::string& body, bool letter) {
  std::string out;
  out.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == 'n' &&
        !(letter && BeginsRtfWord(body, i + 1))) {
      out += "\r\n";
      ++i;
    } else if (letter && body[i] == '\\' && i + 1 < body.size() && body[i + 1] == '\\') {
      // An escaped backslash is one character of RTF: its second half begins nothing.
      out += "\\\\";
      ++i;
    } else {
      out += body[i];
    }
  }
  return out;
}

std::string TextToBody(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\\n";
      ++i;
    } else if (text[i] == '\n') {
      out += "\\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

bool ReadStatus(const std::string& reply, int* status) {
  *status = -1;
  return !reply.empty() && ReadReplyCode(reply, status);
}

int FetchTemplates(CParvistoPDoc& doc, TemplateArray* out, std::string* replyCopy) {
  out->assign(1, CMessageTemplate());
  const std::string reply = doc.PostXMLData(
      doc.GetServerURL(47), "ID=" + std::to_string(doc.SchID) + "&type=0", "POST", 0);
  if (reply.empty()) {
    doc.MessageBox("Unable to retrieve template info - please try again", "Parvisto", MB_OK);
    return 0;
  }
  if (replyCopy) *replyCopy = reply;
  std::string error;
  if (!ReadTemplates(reply, out, &error)) {
    doc.WriteLog("GetMessageTemplates reply is not XML: " + error);
    doc.MessageBox("Unable to retrieve template info - please try again", "Parvisto", MB_OK);
    return 0;
  }
  return 1;
}

}  // namespace templates

int CTemplateInfo::GetMessageTemplates() {
  const int result = templates::FetchTemplates(*m_pDoc, &m_Templates);
  m_pDoc->DeleteInternetSession();
  return result;
}

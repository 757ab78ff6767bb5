#include "reports/MessageTemplate.h"

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "server/ReplyReader.h"

namespace templates {

namespace {

// Whether the backslash-n pair at `at` of a stored letter begins a control word of RTF
// rather than standing for a line break. The store writes each line break of the RTF
// as the pair, and the word processors that save letters start the RTF's lines with a
// control word, a brace or a line break, never with text: a pair followed by a small
// letter (control words are small letters only) is a control word such as \newtblstyruls
// or \nowidctlpar. This program's own writer starts a paragraph's text on the line after
// its \par: there the pair is that line break.
bool BeginsRtfWord(const std::string& body, size_t at) {
  if (at + 2 >= body.size() || body[at + 2] < 'a' || body[at + 2] > 'z') return false;
  // \par just before, itself not the second half of an escaped backslash.
  if (at >= 4 && body.compare(at - 4, 4, "\\par") == 0 && (at == 4 || body[at - 5] != '\\'))
    return false;
  return true;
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
        !(letter && BeginsRtfWord(body, i))) {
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

#include "reports/MessageTemplate.h"

#include <algorithm>

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "server/ReplyReader.h"

namespace templates {

namespace {

// The control words of RTF that begin with n, in the order of their letters. The store
// writes each line end of a letter as backslash and n and leaves the RTF's own
// backslashes as they are, so a stored pair is either a line end or the start of one of
// these. Nothing else tells them apart: a word processor writes no other word that
// begins with n outside a \* group, a line of picture data holds hex digits only, and a
// line of text begins with a word of the language.
constexpr const char* kWordsWithN[] = {
    "nestcell",     "nestrow",     "nesttableprops", "newtblstyruls",    "nextfile",
    "noafcnsttbl",  "nobrkwrptbl", "nocolbal",       "nocompatoptions",  "nocwrap",
    "nocxsptable",  "noextrasprl", "nofchars",       "nofcharsws",       "nofeaturethrottle",
    "nofpages",     "nofwords",    "nogrowautofit",  "noindnmbrts",      "nojkernpunct",
    "nolead",       "noline",      "nolnhtadjtbl",   "nonesttables",     "nonshppict",
    "nooverflow",   "noproof",     "noqfpromote",    "nosectexpand",     "nosnaplinegrid",
    "nospaceforul", "nosupersub",  "notabind",       "notbrkcnstfrctbl", "notcvasp",
    "notvatxbx",    "nouicompat",  "noultrlspc",     "nowidctlpar",      "nowrap",
    "nowwrap",      "noxlattoyen"};

bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// Whether the backslash-n pair at `at` of a stored letter begins one of those words
// rather than standing for a line end. This program's own writer starts a paragraph's
// text on the line after its \par, whatever the text: there the pair is that line end.
bool BeginsRtfWord(const std::string& body, size_t at) {
  size_t end = at + 1;
  while (end < body.size() && IsLetter(body[end])) ++end;
  const std::string word = body.substr(at + 1, end - at - 1);
  bool known = false;
  for (const char* w : kWordsWithN) known = known || word == w;
  if (!known) return false;
  // \par just before, itself not the second half of an escaped backslash.
  if (at >= 4 && body.compare(at - 4, 4, "\\par") == 0 && (at == 4 || body[at - 5] != '\\'))
    return false;
  return true;
}

// The length of the data that a \binN word at `at` of a stored letter announces, with
// `*dataAt` where the data begins; 0 when there is no such word.
size_t BinaryDataAt(const std::string& body, size_t at, size_t* dataAt) {
  if (body.compare(at, 4, "\\bin") != 0) return 0;
  size_t i = at + 4;
  size_t length = 0;
  bool digits = false;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9' && length < (1u << 30)) {
    length = length * 10 + static_cast<size_t>(body[i++] - '0');
    digits = true;
  }
  if (!digits || (i < body.size() && IsLetter(body[i]))) return 0;
  if (i < body.size() && body[i] == ' ') ++i;
  *dataAt = i;
  return length;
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
    size_t dataAt = 0;
    const size_t binary = letter ? BinaryDataAt(body, i, &dataAt) : 0;
    if (binary > 0) {
      // Binary data is bytes, not RTF: a pair in it is a line end the store turned into
      // one, two bytes of the data.
      out.append(body, i, dataAt - i);
      size_t left = binary;
      for (i = dataAt; i < body.size() && left > 0; ++i) {
        if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == 'n') {
          out += "\r\n";
          ++i;
          left -= std::min<size_t>(left, 2);
        } else {
          out += body[i];
          --left;
        }
      }
      --i;
    } else if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == 'n' &&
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

// The school's message templates as the service keeps them, the fetch that reads them
// and the small loader the letters dialog uses.
#pragma once

#include <string>
#include <vector>

class CParvistoPDoc;

// One template as the service sends it.
struct CMessageTemplate {
  std::string MessageID;
  std::string MessageType;  // "1" e-mail, "2" text message, "3" letter
  std::string MessageBody;  // line breaks as the two characters backslash and n
  std::string MessageTitle;
  std::string SchoolID;  // "0": a default template of the service
  std::string EmailAM, EmailPM, EmailLATE, SMSAM, SMSPM, SMSLATE;
};

// n templates and one empty record that ends every walk.
using TemplateArray = std::vector<CMessageTemplate>;

namespace templates {

// Method 47's reply into records; false when the text is not XML (the array is then
// only the empty end record).
bool ReadTemplates(const std::string& reply, TemplateArray* out, std::string* error = nullptr);

// Backslash-n pairs as CR LF. In a letter (RTF) a pair that begins a control word of
// RTF (\nowidctlpar, \newtblstyruls ...: a small letter after it) is that word and stays.
std::string BodyToText(const std::string& body, bool letter);
// CR LF (and a lone LF) as backslash-n, as bodies are stored.
std::string TextToBody(const std::string& text);

// The status code of a change reply; false when the reply carries none (an empty reply,
// the transport's "OK!" or a text without a code in its last 10 characters).
bool ReadStatus(const std::string& reply, int* status);

// Method 47 for the document's school: 1 with the records in *out (and the reply in
// *reply when given), 0 when no reply came (the message shown) or none could be read.
int FetchTemplates(CParvistoPDoc& doc, TemplateArray* out, std::string* reply = nullptr);

}  // namespace templates

// The letters dialog's copy of the templates.
class CTemplateInfo {
 public:
  explicit CTemplateInfo(CParvistoPDoc* pDoc) : m_pDoc(pDoc) { AllocateTemplates(0); }
  int GetMessageTemplates();
  void AllocateTemplates(size_t n) { m_Templates.assign(n + 1, CMessageTemplate()); }

  CParvistoPDoc* m_pDoc;
  TemplateArray m_Templates;
};

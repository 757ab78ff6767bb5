#include "reports/NewTemplateDlg.h"

#include <fstream>
#include <sstream>

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"
#include "reports/TemplateDlg.h"

const char* const CNewTemplateDlg::kNoPlaceholder = "<select placeholder>";

namespace {

size_t CountCharacters(const std::string& text) {
  size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

void CNewTemplateDlg::Init(CTemplateDlg* page, int index) {
  m_pPage = page;
  m_nType = page ? page->m_nType : 0;
  m_nIndex = index;
  m_strSmsCount = "0";
  if (index >= 0 && page) {
    const std::string body = page->GetTemplateBody(index);
    if (!body.empty()) {
      m_strCaption = "Edit template";
      m_strBody = body;
      UpdateSmsCount();
    }
    m_strTitle = page->GetTemplateTitle(index);
  }
  if (index == -2) m_strCaption = "Import template";
}

std::vector<std::string> CNewTemplateDlg::PlaceholderList(int type) {
  switch (type) {
    case 0:
      return {"[schoolname] ",       "[firstname] ",
              "[lastname] ",         "[headname] ",
              "[headtitle] ",        "[session] ",
              "[schoolphone] ",      "[getdate] ",
              "[schoolemail] ",      "[parenttitlesurnames] ",
              "[parentfirstnames] ", kNoPlaceholder};
    case 1:
      return {"[schoolname] ",  "[firstname] ", "[lastname] ", "[session] ",
              "[schoolphone] ", "[getdate] ",   kNoPlaceholder};
    default:
      return {"[schooladdress] ", "[parentaddress] ", "[schoolname] ",       "[firstname] ",
              "[lastname] ",      "[headname] ",      "[headtitle] ",        "[schoolphone] ",
              "[getdate] ",       "[schoolemail] ",   "[parentsalutation] ", "[parentfirstnames] ",
              "[dateabsent] ",    "[yeargroup] ",     "[reggroup] "};
  }
}

int CNewTemplateDlg::EstimateLength(const std::string& body) {
  static const struct {
    const char* placeholder;
    int allowance;
  } kAllowances[] = {{"[schoolname]", 18}, {"[firstname]", 19},   {"[lastname]", 21},
                     {"[session]", -7},    {"[schoolphone]", -1}, {"[getdate]", -1}};
  int n = static_cast<int>(CountCharacters(body));
  for (const auto& a : kAllowances)
    if (body.find(a.placeholder) != std::string::npos) n += a.allowance;
  return n;
}

void CNewTemplateDlg::UpdateSmsCount() {
  m_nEstimate = EstimateLength(m_strBody);
  m_strSmsCount = "No of SMS: " + std::to_string(MessageCount(m_nEstimate));
  m_strSmsLength = "SMS length " + std::to_string(m_nEstimate);
}

std::string CNewTemplateDlg::PlaceholderText(const std::string& entry) {
  return entry == kNoPlaceholder ? std::string() : entry;
}

bool CNewTemplateDlg::ReadImportFile(const std::string& path, std::string* rtf) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (m_pPage && m_pPage->m_pDoc)
      m_pPage->m_pDoc->MessageBox(
          "The file could not me opened - if open in Word or similar application, please close "
          "it and try again",
          "Parvisto", MB_OK);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    if (m_pPage && m_pPage->m_pDoc) {
      m_pPage->m_pDoc->WriteLog("Template import failed reading " + path);
      m_pPage->m_pDoc->MessageBox("An error occured during template import:\n\n", "Parvisto",
                                  MB_OK);
    }
    return false;
  }
  *rtf = text.str();
  return true;
}

std::string CNewTemplateDlg::LetterRtf(rtf::Document letter) {
  if (letter.pageSetup.empty() && letter.sectionSetup.empty()) letter.pageSetup = rtf::kA4PageSetup;
  return rtf::Write(letter);
}

bool CNewTemplateDlg::OnOK() {
  CParvistoPDoc* doc = m_pPage ? m_pPage->m_pDoc : nullptr;
  auto show = [&](const char* text) {
    if (doc) doc->MessageBox(text, "Parvisto", MB_OK);
  };
  if (m_nType == CTemplateDlg::kLetter) m_nEstimate = static_cast<int>(m_strBody.size());
  if (m_nEstimate < 1) show("Your message template is too short\n\nPlease amend this");
  if (m_strTitle.empty()) show("Please specify a title for your message template");
  m_strMessageID = m_pPage ? m_pPage->CheckDuplicateTitle(m_strTitle) : std::string();
  // The exchange keeps the dialog open on what it refuses.
  if (m_strTitle.empty() || CountCharacters(m_strTitle) > kMaxTitle) {
    m_nFocus = 1200;
    return false;
  }
  if (m_nType == CTemplateDlg::kSms && m_nEstimate == 0) {
    m_nFocus = 1201;
    return false;
  }
  if (m_strMessageID == "-1" || m_strMessageID == "-2") {
    m_nFocus = m_nType == CTemplateDlg::kLetter ? 1480 : 1201;
    return false;
  }
  // The stored letter is never replaced by one with parts left out; under a new title it
  // is saved beside it.
  if (m_nType == CTemplateDlg::kLetter && !m_droppedParts.empty() && !m_strMessageID.empty()) {
    std::string parts;
    for (const std::string& part : m_droppedParts) parts += (parts.empty() ? "\\" : ", \\") + part;
    if (doc) {
      doc->WriteLog("Letter template not saved over \"" + m_strTitle +
                    "\": parts that could not be read would be lost: " + parts);
      doc->MessageBox(
          "Part of this letter could not be read (" + parts +
              ") and would be lost if it replaced the saved letter.\n\nPlease save it under a "
              "new title",
          "Parvisto", MB_OK | MB_ICONWARNING);
    }
    m_nFocus = 1200;
    return false;
  }
  return true;
}

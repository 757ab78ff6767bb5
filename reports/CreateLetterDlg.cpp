#include "reports/CreateLetterDlg.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>

#include "calllist/LetterCalls.h"
#include "config/SchoolDetails.h"
#include "controls/RtfDocument.h"
#include "platform/TextCodec.h"
#include "core/ParvistoPDoc.h"
#include "platform/AdoXmlWriter.h"
#include "platform/Clock.h"
#include "platform/FileModes.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"
#include "reports/FirstPageLetterhead.h"
#include "reports/MessageTemplate.h"

const char* const CCreateLetterDlg::kHeadings =
    "Last Name,160;First Name,160;Year,50;Reg,50;Class,0;ID,0;Status,0;House,50;Language,0;Yr,0;"
    "Reg,0;Date,50";
const char* const CCreateLetterDlg::kNoLetter = "<Select a letter>";

namespace {

// The clock's date "%d/%m/%Y", or with `stamp` the file names' "%d%m%Y_%H%M%S".
std::string TimeText(bool stamp) {
  const std::tm tm = pv::LocalTime(pv::GetClock().Now());
  char text[32];
  if (stamp)
    std::strftime(text, sizeof text, "%d%m%Y_%H%M%S", &tm);
  else
    std::strftime(text, sizeof text, "%d/%m/%Y", &tm);
  return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  size_t at = text.find(from);
  if (at == std::string::npos) return;
  std::string out;
  out.reserve(text.size() + 64);
  size_t last = 0;
  while (at != std::string::npos) {
    out.append(text, last, at - last);
    out += to;
    last = at + from.size();
    at = text.find(from, last);
  }
  out.append(text, last, std::string::npos);
  text.swap(out);
}

std::string XmlEscape(const std::string& text) { return AdoXmlWriter::EscapeText(text); }

// The placeholders, in the order they are replaced.
const char* const kPlaceholders[] = {
    "[schooladdress]",    "[parentaddress]", "[parentsalutation]", "[parenttitlesurnames]",
    "[parentfirstnames]", "[schoolphone]",   "[headtitle]",        "[headname]",
    "[schoolemail]",      "[lastname]",      "[firstname]",        "[getdate]",
    "[schoolname]",       "[dateabsent]",    "[yeargroup]",        "[reggroup]"};

// The fields that count the pages of the whole document, and of its section.
const char* const kPageCount = "NUMPAGES";
const char* const kSectionPageCount = "SECTIONPAGES";

// A placeholder whose letters stand in runs of different formats (a bracket typed bold, a
// word processor's revision marks on part of it) goes whole into the run it begins in.
void KeepPlaceholdersWhole(rtf::Document& letter) {
  std::vector<rtf::Run>& runs = letter.runs;
  for (size_t i = 0; i < runs.size(); ++i) {
    const size_t open = runs[i].kept.empty() ? runs[i].text.rfind('[') : std::string::npos;
    if (open == std::string::npos || runs[i].text.find(']', open) != std::string::npos) continue;
    // Its text up to the closing bracket, through the text runs that follow.
    std::string name = runs[i].text.substr(open);
    size_t last = i + 1, close = std::string::npos;
    for (; last < runs.size() && runs[last].kept.empty() && name.size() < 32; ++last) {
      close = runs[last].text.find(']');
      name += runs[last].text.substr(0, close == std::string::npos ? close : close + 1);
      if (close != std::string::npos) break;
    }
    if (close == std::string::npos || std::find(std::begin(kPlaceholders), std::end(kPlaceholders),
                                                name) == std::end(kPlaceholders))
      continue;
    runs[i].text.erase(open);
    runs[i].text += name;
    runs[last].text.erase(0, close + 1);
    for (size_t k = i + 1; k < last; ++k) runs[k].text.clear();
    runs.erase(std::remove_if(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                              runs.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                              [](const rtf::Run& r) { return r.text.empty() && r.kept.empty(); }),
               runs.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  }
}

// The letter's own page count where its headers and footers count the document's or the
// section's pages: a reference to the page of the bookmark `bookmark` at its end.
// The reference comes without a result: a reader that cannot work the reference out
// (one that neither follows it nor restarts the numbers for each letter) then shows no
// total rather than a count of the template's breaks beside its own running page number.
void CountOwnPages(rtf::Document& letter, const std::string& bookmark) {
  const std::string pages;
  for (rtf::Run& run : letter.runs) {
    const std::string label = run.kept.empty() ? "" : rtf::KeptLabel(run.kept);
    if (label != "Header" && label != "Footer") continue;
    for (const char* type : {kPageCount, kSectionPageCount})
      run.kept = rtf::FieldsToPageRef(run.kept, type, bookmark, pages);
  }
  rtf::BookmarkAtEnd(letter, bookmark);
}

}  // namespace

CCreateLetterDlg::CCreateLetterDlg(void* parent) { (void)parent; }
CCreateLetterDlg::~CCreateLetterDlg() = default;

void CCreateLetterDlg::Init(CParvistoPDoc* pDoc, std::vector<LetterPupil> pupils) {
  m_pDoc = pDoc;
  m_Pupils = std::move(pupils);
}

void CCreateLetterDlg::OnInitDialog() {
  CParvistoPDoc& doc = *m_pDoc;
  m_pTemplates = std::make_unique<CTemplateInfo>(m_pDoc);
  m_pTemplates->GetMessageTemplates();
  m_strLetterCaption = "Select the letter template that you wish to use for the students below :";
  LoadSchoolDetails();
  doc.ShowWait("Retrieving student address", true);
  FillLetterList();
  FillPupilList();
  doc.CloseWait();
}

void CCreateLetterDlg::LoadSchoolDetails() {
  // The school's record as the School Details page reads it.
  CSchoolPage school;
  if (school.GetSchoolDetails(m_pDoc) == 1) {
    m_strSchoolAddress = school.m_strAddress1;
    for (const std::string* part :
         {&school.m_strAddress2, &school.m_strAddress3, &school.m_strCounty, &school.m_strPostCode})
      if (!part->empty()) m_strSchoolAddress += ", " + *part;
    m_strSchoolPhone = school.m_strAreaCode + school.m_strPhone;
    m_strHeadTitle = school.m_strPosition;
    m_strHeadName = school.m_strTitle + " " + school.m_strFirstName + " " + school.m_strLastName;
    m_strSchoolEmail = school.m_strEmail;
    m_strSchoolName = school.m_strSchoolName;
  }
  m_strToday = TimeText(false);
}

void CCreateLetterDlg::FillLetterList() {
  m_LetterList.assign(1, kNoLetter);
  if (m_pTemplates)
    for (const CMessageTemplate& t : m_pTemplates->m_Templates) {
      if (t.MessageID.empty()) break;
      if (t.MessageType == "3") m_LetterList.push_back(t.MessageTitle);
    }
  std::sort(m_LetterList.begin(), m_LetterList.end());
  m_nLetter = 0;
}

void CCreateLetterDlg::FillPupilList() {
  CParvistoPDoc& doc = *m_pDoc;
  doc.SetWaitRange(static_cast<int>(m_Pupils.size()), 0);
  int withoutAddress = 0;
  m_Rows.clear();
  for (size_t i = 0; i < m_Pupils.size(); ++i) {
    const LetterPupil& p = m_Pupils[i];
    Row row;
    row[kLastName] = p.surname;
    row[kFirstName] = p.forename;
    row[kYear] = p.year;
    row[kReg] = p.reg;
    row[kClass] = p.recId;
    row[kID] = "Select letter";
    row[kHouse] = p.house;
    row[kDate] = p.date;
    m_Rows.push_back(row);
    if (doc.InterfaceType != 12) withoutAddress += FetchParentAddress(p.recId);
    doc.SetWaitPos(static_cast<int>(i));
  }
  if (doc.InterfaceType == 12) FetchParentAddress("");
  if (!m_Rows.empty()) OnPupilSelect(0);
  if (withoutAddress > 0) {
    const std::string text = "Please note: Although your letter may not require it\n" +
                             std::to_string(withoutAddress) +
                             " Student(s) did not have a home address";
    doc.MessageBox(text, "Parvisto", MB_OK);
    doc.WriteLog(text);
  }
}

void CCreateLetterDlg::TakeAddress() {
  std::string address, salutation;
  LoadParentAddress(m_strRecID, &address, &salutation);
  if (address.empty()) {
    m_strParentAddress.clear();
    m_strSalutation.clear();
    return;
  }
  // Each line escaped for RTF, the lines joined by paragraph marks.
  const int type = m_pDoc->InterfaceType;
  const std::string separator = type == 2 || type == 12 ? "\r\n" : ", ";
  std::string rtfAddress;
  size_t start = 0;
  while (true) {
    const size_t at = address.find(separator, start);
    rtfAddress += rtf::EscapeText(address.substr(start, at == std::string::npos ? at : at - start));
    if (at == std::string::npos) break;
    rtfAddress += "\\par ";
    start = at + separator.size();
  }
  m_strParentAddress = rtfAddress;
  m_strSalutation = salutation;
  m_pDoc->WriteLog(address + " " + salutation);
}

void CCreateLetterDlg::OnPupilSelect(int row) {
  if (row < 0 || row >= static_cast<int>(m_Rows.size())) return;
  const Row& r = m_Rows[static_cast<size_t>(row)];
  m_strLastName = r[kLastName];
  m_strFirstName = r[kFirstName];
  m_strYear = r[kYear];
  m_strReg = r[kReg];
  m_strRecID = r[kClass];
  m_strDateAbsent = r[kDate];
  m_strHouse = r[kHouse];
  TakeAddress();
  ShowLetterPreview();
}

void CCreateLetterDlg::OnLetterChange(int selection) {
  m_nLetter = selection;
  ShowLetterPreview();
}

int CCreateLetterDlg::FindTemplateByTitle(const std::string& title) const {
  if (!m_pTemplates) return -1;
  const TemplateArray& a = m_pTemplates->m_Templates;
  for (size_t i = 0; i < a.size() && !a[i].MessageID.empty(); ++i)
    if (a[i].MessageType == "3" && a[i].MessageTitle == title) return static_cast<int>(i);
  return -1;
}

std::string CCreateLetterDlg::GetTemplateBody(int index) const {
  if (!m_pTemplates || index < 0 || index >= static_cast<int>(m_pTemplates->m_Templates.size()))
    return {};
  return templates::BodyToText(m_pTemplates->m_Templates[static_cast<size_t>(index)].MessageBody,
                               true);
}

std::string CCreateLetterDlg::Instructions() {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Calibri;}}{\\colortbl ;\\red255\\green0"
         "\\blue0;}\r\n\\pard\\plain\\f0\\fs24\\b "
         "{\\cf1 1. }Select the required letter template - Please note you can Amend/Import your "
         "own letters in >Settings>Configure>Templates tab\\par\r\n\\par\r\n"
         "{\\cf1 2. }A preview of the actual letter will show in this window\\par\r\n\\par\r\n"
         "{\\cf1 3. }When you are ready, press the 'Create' button to generate the letters, which "
         "will open in your word processor\\par\r\n}";
}

void CCreateLetterDlg::ShowLetterPreview() {
  const std::string title = m_nLetter >= 0 && m_nLetter < static_cast<int>(m_LetterList.size())
                                ? m_LetterList[static_cast<size_t>(m_nLetter)]
                                : std::string();
  const int index = FindTemplateByTitle(title);
  std::string text;
  if (index < 0) {
    text = Instructions();
    m_strLetterCaption = "Select the required letter template : ";
    m_strPreviewCaption = "How to use the Create Letters function : ";
  } else {
    text = GetTemplateBody(index);
    m_strLetterCaption = "Selected letter template : ";
    m_strPreviewCaption = "Preview of letter : ";
  }
  m_strPreviewRtf = ReplacePlaceholders(text);
}

std::string CCreateLetterDlg::ReplacePlaceholders(const std::string& text) const {
  // The pupil's and school's values are text; the address is RTF already.
  const std::string salutation = rtf::EscapeText(m_strSalutation);
  // Each placeholder's value, in the order of kPlaceholders.
  const std::string* const values[] = {&m_strSchoolAddress,
                                       nullptr,
                                       &m_strSalutation,
                                       &m_strSalutation,
                                       nullptr,
                                       &m_strSchoolPhone,
                                       &m_strHeadTitle,
                                       &m_strHeadName,
                                       &m_strSchoolEmail,
                                       &m_strLastName,
                                       &m_strFirstName,
                                       &m_strToday,
                                       &m_strSchoolName,
                                       &m_strDateAbsent,
                                       &m_strYear,
                                       &m_strReg};
  static_assert(std::size(values) == std::size(kPlaceholders));
  std::string out = text;
  for (size_t k = 0; k < std::size(kPlaceholders); ++k) {
    const std::string name = kPlaceholders[k];
    if (out.find(name) == std::string::npos) continue;
    if (name == "[parentaddress]")
      ReplaceAll(out, name, m_strParentAddress);
    else if (name == "[parentfirstnames]")
      ReplaceAll(out, name, "");
    else if (values[k] == &m_strSalutation)
      ReplaceAll(out, name, salutation);
    else
      ReplaceAll(out, name, rtf::EscapeText(*values[k]));
  }
  return out;
}

std::string CCreateLetterDlg::FileTitle(const std::string& title) {
  std::string out;
  for (char c : title) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::string("<>:\"/\\|?*").find(c) != std::string::npos) continue;
    out += c;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
  return out.empty() ? "Letters" : out;
}

void CCreateLetterDlg::CreateAuditDocument() { m_Audit.clear(); }

void CCreateLetterDlg::AddLetterAuditRecord(const std::string& studentId,
                                            const std::string& schoolId,
                                            const std::string& letterId, const std::string& year,
                                            const std::string& reg, const std::string& house,
                                            const std::string& forename,
                                            const std::string& surname) {
  m_Audit.push_back({{studentId, schoolId, letterId, year, reg, house, forename, surname}});
}

std::string CCreateLetterDlg::AuditXml() const {
  static const char* const kNames[] = {"StudentID", "SchoolID", "LetterID",  "Yr",
                                       "Reg",       "House",    "FirstName", "LastName"};
  std::string xml = "<?xml version='1.0' encoding='UTF-8'?>\r\n<f:LetterAuditEntry xmlns:f=\"" +
                    XmlEscape(m_strAuditNamespace) + "\">";
  for (const AuditRecord& r : m_Audit) {
    xml += "<Letter";
    for (size_t i = 0; i < 8; ++i)
      xml += std::string(" ") + kNames[i] + "=\"" + XmlEscape(r.values[i]) + "\"";
    xml += "/>";
  }
  xml += "</f:LetterAuditEntry>\r\n";
  return xml;
}

std::string CCreateLetterDlg::JoinLetters(const std::string& body, const std::string& letterId) {
  CParvistoPDoc& doc = *m_pDoc;
  // The template as the editor keeps it: read, each placeholder whole, and written again.
  // A placeholder a word processor split between groups (revision marks, spelling) or
  // formats is found then, wherever the template was saved.
  rtf::Document read =
      rtf::Read(body, [&](const std::string& line) { doc.WriteLog("Letters: " + line); });
  KeepPlaceholdersWhole(read);
  const std::string template_ = rtf::Write(read);
  // A letterhead's header and footer belong to a section, so letters that have them each
  // get a section of their own; so do letters of several sections: each starts again with
  // the first section's paper and margins, on a new page. The letter's page numbers
  // count from 1 where the template numbers its pages (elsewhere a restart would only
  // make the office suite put a blank page before each letter that would start on an
  // even page), and its page count is the letter's own: the word processor's reference
  // to the page of the letter's end, which reads the letter's pages as its breaks make
  // them until it is worked out.
  bool sections = false, numbered = false;
  for (const rtf::Run& run : read.runs) {
    const std::string label = run.kept.empty() ? "" : rtf::KeptLabel(run.kept);
    sections = sections || label == "Header" || label == "Footer" || rtf::IsSectionBreak(run.kept);
    if (label == "Header" || label == "Footer")
      for (const std::string& type : rtf::FieldTypes(run.kept))
        numbered = numbered || type == "PAGE" || type == kPageCount || type == kSectionPageCount;
  }
  rtf::Document letters;
  for (size_t i = 0; i < m_Rows.size(); ++i) {
    const Row& r = m_Rows[i];
    m_strLastName = r[kLastName];
    m_strFirstName = r[kFirstName];
    m_strYear = r[kYear];
    m_strReg = r[kReg];
    m_strRecID = r[kClass];
    m_strHouse = r[kHouse];
    m_strDateAbsent = r[kDate];
    TakeAddress();
    AddLetterAuditRecord(m_strRecID, std::to_string(doc.SchID), letterId, m_strYear, m_strReg,
                         m_strHouse, m_strFirstName, m_strLastName);
    // Each letter is read as a document of its own and joined to the others. The first
    // gives the document's tables, its page set-up and the parts it keeps whole (style
    // sheet ...); its pictures, headers, footers, tables and page breaks come with every
    // letter.
    rtf::Document letter = rtf::Read(ReplacePlaceholders(template_));
    reports::FirstPageLetterhead::MoveIntoText(letter);
    if (numbered) CountOwnPages(letter, "PvLetterEnd" + std::to_string(i + 1));
    if (i == 0) {
      letters = letter;
      continue;
    }
    // The next letter starts on a new page in every word processor: a page break closing
    // the letter before (the only break some honour), and with sections a section that
    // starts on a new page after its paragraph (which the others take for the same page
    // break, no blank page between).
    const rtf::CharFormat format =
        letters.runs.empty() ? rtf::CharFormat() : letters.runs.back().format;
    if (sections) {
      letters.Append(std::string{rtf::kPage, rtf::kParagraph}, format);
      letters.Keep("\\sect" + letter.sectionSetup + (numbered ? "\\pgnrestart\\pgnstarts1" : "") +
                   "\\sbkpage ");
    } else if (!letters.runs.empty()) {
      // The break ends its paragraph: a reader that starts the page only with the next
      // paragraph would otherwise give the next letter's first line a page of its own.
      letters.Append(std::string{rtf::kPage, rtf::kParagraph}, format);
    }
    letters.Append(letter);
  }
  return rtf::Write(letters);
}

int CCreateLetterDlg::CreateLetters() {
  CParvistoPDoc& doc = *m_pDoc;
  const std::string time = TimeText(true);
  const std::string title = m_nLetter >= 0 && m_nLetter < static_cast<int>(m_LetterList.size())
                                ? m_LetterList[static_cast<size_t>(m_nLetter)]
                                : std::string();
  std::string body, letterId;
  const int index = FindTemplateByTitle(title);
  if (index >= 0) {
    body = GetTemplateBody(index);
    letterId = m_pTemplates->m_Templates[static_cast<size_t>(index)].MessageID;
  }
  if (index >= 0 && body.empty()) {
    // A template the service keeps without a body: nothing to make letters of.
    doc.WriteLog("Letter template \"" + title + "\" has no text - no letters created");
    doc.MessageBox("The letter template '" + title +
                       "' has no text\n\nPlease check it in >Settings>Configure>Templates tab",
                   "Parvisto", MB_OK | MB_ICONWARNING);
    return 0;
  }
  if (body.empty()) {
    doc.MessageBox("Please select a letter to create", "Parvisto", MB_OK);
    return 0;
  }
  if (m_Rows.empty()) {
    doc.MessageBox("Please select some students", "Parvisto", MB_OK);
    return 0;
  }
  CreateAuditDocument();

  // The letters are written whole under a name of their own, reach the disk, and only
  // then take the letters' name: a word processor (or a crash) never meets a cut file.
  // A name already taken (letters made in the same second) is never written over.
  namespace fs = std::filesystem;
  const std::string stem = FileTitle(title) + "_" + time;
  const std::string shownRtf = m_strPreviewRtf;
  m_strLettersRtf = JoinLetters(body, letterId);
  m_strPreviewRtf = m_strLettersRtf;
  const fs::path part = fs::path(doc.GetAppPath()) / (stem + ".part" + std::to_string(::getpid()));
  bool written = false;
  std::FILE* file = std::fopen(part.c_str(), "wb");
  const bool opened = file != nullptr;
  if (file) {
    // Letters name pupils and parents: for the school's group of users, not for everyone.
    ::fchmod(::fileno(file), pv::kSharedFileMode);
    written = std::fwrite(m_strLettersRtf.data(), 1, m_strLettersRtf.size(), file) ==
                  m_strLettersRtf.size() &&
              std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    written = std::fclose(file) == 0 && written;
  }
  bool named = false;
  for (int n = 1; written && n < 1000 && !named; ++n) {
    m_strLettersPath =
        (fs::path(doc.GetAppPath()) / (stem + (n == 1 ? "" : "_" + std::to_string(n)) + ".rtf"))
            .string();
    named = ::link(part.c_str(), m_strLettersPath.c_str()) == 0;
    if (!named && errno != EEXIST) break;
  }
  std::error_code ec;
  fs::remove(part, ec);
  if (!written || !named) {
    doc.WriteLog("Letters file could not be " + std::string(written ? "named: " : "written: ") +
                 (written ? m_strLettersPath : part.string()) + " - " + std::strerror(errno));
    doc.MessageBox(written || !opened
                       ? "The file cannot be created"
                       : "An error occured during letter create:\n\nThe file could not be written",
                   "Parvisto", MB_OK);
    return 0;
  }
  // The questions come first, the letters last: opened after them, the letters stand
  // above this program's windows, which a question would put back on top. A question
  // closed without an answer (Escape) takes Create back: no letters, no audit.
  const int audit = doc.MessageBox(
      "Would you like to keep a record that these letters have been sent?\n\n"
      "Yes records with the Parvisto service that each of these students' "
      "parents was sent this letter. The letters open in your word processor "
      "once you have answered.",
      "Audit Trail", MB_YESNO | MB_ICONQUESTION);
  if (audit != IDYES && audit != IDNO) {
    fs::remove(m_strLettersPath, ec);
    doc.WriteLog("Letters not created - the Audit Trail question was closed: " + m_strLettersPath);
    m_strLettersPath.clear();
    m_strLettersRtf.clear();
    m_strPreviewRtf = shownRtf;
    return 0;
  }
  doc.WriteLog("Letters created at: " + m_strLettersPath);
  // The letters go to the program folder, where nobody would look: the line above the
  // letters shown says where they are.
  m_strPreviewCaption = "The letters were written to " + m_strLettersPath + " : ";
  {
    const std::string path = m_strAuditPath.empty()
                                 ? (fs::path(doc.GetAppPath()) / "letters.xml").string()
                                 : m_strAuditPath;
    // A new audit file is made for the group first; one that exists keeps its mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::fchmod(fd, pv::kSharedFileMode);
      ::close(fd);
    }
    std::ofstream auditFile(path, std::ios::binary | std::ios::trunc);
    auditFile << AuditXml();
    if (!auditFile) doc.WriteLog("letters.xml could not be written: " + path);
  }
  if (audit == IDYES) {
    const std::string reply =
        doc.PostXMLData(doc.GetServerURL(53),
                        "xmlMsg=" + doc.CleanString(pv::XmlCharRefs(AuditXml()), 1), "POST", 0);
    doc.DeleteInternetSession();
    if (!reply.empty()) doc.WriteLog("Letter Audit Trail added");
  } else {
    doc.WriteLog("User has indicated letters are not ok");
  }
  for (const Row& r : m_Rows)
    if (std::find(m_LetteredRecIDs.begin(), m_LetteredRecIDs.end(), r[kClass]) ==
        m_LetteredRecIDs.end())
      m_LetteredRecIDs.push_back(r[kClass]);
  if (m_bAskCalls && m_nCallsAnswer == 0) m_nCallsAnswer = calllist::AskStillSendCalls(doc);
  doc.Opener().Open(m_strLettersPath);
  return 1;
}

/*
 * Assembles the eleven configuration pages into one sheet, gives them the document and runs the
 * sheet through the runner or, without one, the prompter. The filter and school pages are thin:
 * their callbacks pass each step on to models that the sheet owns beside them. The page order is
 * shared by the Page enum, the AddPage calls and the help table, so a page has to be added or
 * moved in all three.
 */
#include "config/ConfigureSheet.h"

#include <cctype>
#include <map>

#include "config/PasswordChange.h"
#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"

namespace {

// A static inside the function is built on first use, so a runner can be set even while other
// files' globals are still being initialised.
CMyPropertySheet2::Runner& SheetRunner() {
  static CMyPropertySheet2::Runner runner;
  return runner;
}

// Indexed by the Page enum: entry 9, for instance, is the help of kBlocks.
const char* const kHelpPages[CMyPropertySheet2::kPageCount] = {
    "connection.cfm",         "calling.cfm",        "filter.cfm",
    "Display-and-report.cfm", "logs.cfm",           "test.cfm",
    "Writeback-Marks.cfm",    "School-details.cfm", "Change-password.cfm",
    "Blocking.cfm",           "Templates.cfm"};

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // accented letters can have as plain char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void CPasswordPageRules::OnInitDialog() {
  m_strUserName = m_pDoc->UserAccounts ? Upper(m_pDoc->m_strUserName) : std::string();
}

// Only the lengths are compared here, so two different passwords of eight characters still mark
// the page; the texts themselves go to Submit in OnOK.
void CPasswordPageRules::OnFieldChanged() {
  if (!m_strOld.empty() && !m_strNew.empty() && !m_strConfirm.empty() &&
      PasswordLength(m_strNew) == PasswordLength(m_strConfirm))
    SetModified();
}

void CPasswordPageRules::OnOK() {
  // An empty new password means that no change was asked for, so applying the sheet for other
  // pages leaves the password alone.
  if (m_strNew.empty()) return;
  CPasswordChange(*m_pDoc, false).Submit(m_strOld, m_strNew, m_strConfirm);
}

void CMyPropertySheet2::SetRunner(Runner runner) { SheetRunner() = std::move(runner); }

CMyPropertySheet2::CMyPropertySheet2(const std::string& caption) : CPropertySheet(caption) {
  // The callbacks capture this sheet's address, so they hold only while the sheet lives and stays
  // where it is.
  m_Filters.onSetDocument = [this](CParvistoPDoc* doc) { m_FilterModel.SetDocument(doc); };
  m_Filters.onInit = [this] { m_FilterModel.OnInitDialog(); };
  m_Filters.onOK = [this] { m_FilterModel.OnOK(m_FilterModel.m_bSeparate); };
  // The page always stands in the sheet's window, so its evening times are selected.
  m_SchoolModel.m_bHasWindow = true;
  m_School.onSetDocument = [this](CParvistoPDoc* doc) { m_SchoolModel.SetDocument(doc); };
  m_School.onInit = [this] { m_SchoolModel.OnInitDialog(); };
  m_School.onOK = [this] { m_SchoolModel.OnOK(); };
  for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{
           &m_Connection, &m_Calling, &m_Filters, &m_Display, &m_LogFile, &m_Test, &m_WriteBack,
           &m_School, &m_Password, &m_Blocks, &m_Templates})
    AddPage(page);
}

CMyPropertySheet2::~CMyPropertySheet2() = default;

int CMyPropertySheet2::SetPageDocument(CParvistoPDoc* doc) {
  for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->SetDocument(doc);
  return 0;
}

// The pages get the document before the sheet runs, since their OnInitDialog reads from it.
int CMyPropertySheet2::DoModal(CParvistoPDoc* doc) {
  m_pDoc = doc;
  SetPageDocument(doc);
  if (SheetRunner()) return SheetRunner()(*this);
  std::map<std::string, std::string> fields = {{"Caption", Caption()}};
  return doc->Prompter().RunDialog("CMyPropertySheet2", fields);
}

// Gives an empty string for an index outside the pages or before DoModal has set the document. The
// user name is put in lower case first, so "Admin" counts as admin and gets no username parameter.
// For admin, Demo 3 sends the demo school's ID in place of the school ID and session hash.
std::string CMyPropertySheet2::HelpAddress(int index) const {
  if (index < 0 || index >= kPageCount || m_pDoc == nullptr) return std::string();
  const CParvistoPDoc& doc = *m_pDoc;
  const std::string user = Lower(doc.m_strUserName);
  auto form = [&doc](const std::string& value) { return doc.CleanString(value, 1); };
  std::string query;
  if (user != "admin")
    query = "?HIDSID=" + form(doc.m_strSchID) + "&HID=" + form(doc.m_strSessionHash) +
            "&product=1&system=1&username=" + form(user);
  else if (doc.Demo != 3)
    query = "?HIDSID=" + form(doc.m_strSchID) + "&HID=" + form(doc.m_strSessionHash) +
            "&product=1&system=1";
  else
    query = "?schoolid=" + form(doc.DemoSchoolID) + "&product=1&system=1";
  std::string address =
      "https://" + doc.m_strWebHost + "/redesign2/help/" + kHelpPages[index] + query;
  // A fragment has to end the address, so it is added after the query.
  if (index == kBlocks) address += "#global";
  return address;
}

void CMyPropertySheet2::OnHelp() {
  // The address carries the session hash, so it is opened and never logged.
  const std::string address = HelpAddress(GetActiveIndex() < 0 ? 0 : GetActiveIndex());
  if (!address.empty()) m_pDoc->Opener().Open(address);
}

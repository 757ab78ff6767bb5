/*
 * Carries the calling settings between the document and the page: OnInitDialog copies them into
 * the members and OnOK writes them back and saves. In between, the clicks work mostly on the
 * members, but the contact choice goes into the document at once and the language buttons fetch or
 * delete language data straight away. Beside the sheet's own modified mark, the page keeps
 * m_bChanged, which decides whether OnOK offers to re-check the parent contacts.
 */
#include "config/CallSettingsPage.h"

#include <map>

#include "cmis/CMIS.h"
#include "calllist/ColumnWidthView.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

namespace {
// The main list's Script column: shown only when messages go out in more than English.
constexpr int kScriptColumnWidth = 70;
}  // namespace

// Interface types 2, 8, 11 and 12 qualify whatever the other two settings hold; any other type
// needs m_nMISKind 0 together with SIMSAttendance7 at 1.
bool CCallSettingsPage::RelationshipsOffered() const {
  const CParvistoPDoc& doc = *m_pDoc;
  const int type = doc.InterfaceType;
  return (doc.m_nMISKind == 0 && doc.SIMSAttendance7 == 1) || type == 2 || type == 8 ||
         type == 11 || type == 12;
}

void CCallSettingsPage::OnInitDialog() {
  CParvistoPDoc& doc = *m_pDoc;
  m_bChanged = 0;
  m_bSendLateSMS = doc.SendLateSMS != 0;
  m_nLanguage = doc.Language;
  m_bTextModesEnabled = doc.Country != 2;
  m_bContactsEnabled = doc.InterfaceType != 6;
  m_bManageVisible = true;
  m_nContact = doc.ParResp;
  m_bRelationshipsEnabled = doc.ParResp == 1 && RelationshipsOffered();
  m_bIgnoreEmail = doc.IgnoreEmail == 1;
  // A stored mode other than 1 or 2 is shown as 3, so 0 becomes 3; OnOK folds the value the same
  // way before storing it.
  m_nCallMode = doc.CallMode == 1 || doc.CallMode == 2 ? doc.CallMode : 3;
  m_bIgnoreWork = doc.IgnoreDayNos != 0;
  m_bIgnoreHome = doc.IgnoreHomNos != 0;
  m_bIgnoreMobile = doc.IgnoreMobNos != 0;
}

// Choosing mode 1 or 2 clears the work and home boxes, even when the user had ticked them by hand;
// the mobile box keeps its state.
void CCallSettingsPage::OnCallModeClicked(int mode) {
  m_nCallMode = mode;
  // Texts reach mobiles only, so a text-only school leaves the other numbers out.
  m_bIgnoreWork = m_bIgnoreHome = mode == 3;
  MarkChanged();
}

void CCallSettingsPage::OnContactClicked(int choice) {
  m_nContact = choice;
  m_bRelationshipsEnabled = choice == 1;
  m_pDoc->ParResp = choice;
  MarkChanged();
}

void CCallSettingsPage::OnRelationships() {
  CCMIS cmis;
  int found = cmis.ReadRelationCodes(m_pDoc);
  // Only interface type 2 has this second source, and it is asked only when the first read found
  // nothing. Without codes the dialog stays closed.
  if (found == 0 && m_pDoc->InterfaceType == 2) found = cmis.GetRelationCodes(m_pDoc);
  if (found > 0) {
    std::map<std::string, std::string> fields;
    m_pDoc->Prompter().RunDialog("CRelationsDlg", fields);
  }
}

void CCallSettingsPage::OnManageLanguages() {
  std::map<std::string, std::string> fields;
  m_pDoc->Prompter().RunDialog("CManageLanguagesDlg", fields);
}

void CCallSettingsPage::OnEnglishAndOther() {
  CParvistoPDoc& doc = *m_pDoc;
  m_nLanguage = 1;
  m_bManageVisible = true;
  doc.WriteLog("Switching to multiple languages only");
  doc.ShowWait("Getting available languages", true, false);
  doc.SetWaitRange(doc.Timeout, 0);
  doc.GetLanguageInfo();
  doc.LoadLanguages();
  doc.CloseWait();
}

void CCallSettingsPage::OnEnglishOnly() {
  CParvistoPDoc& doc = *m_pDoc;
  m_nLanguage = 0;
  m_bManageVisible = false;
  doc.WriteLog("Switching to English only");
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  if (FAILED(table.ExecuteSQL("DELETE FROM [Languages] WHERE SchoolID = " + doc.m_strSchID)))
    doc.WriteLog("Error deleting from language table: " + CParvistoPDoc::GetLastErrorText());
}

void CCallSettingsPage::OnOK() {
  CParvistoPDoc& doc = *m_pDoc;
  doc.IgnoreEmail = m_bIgnoreEmail ? 1 : 0;
  doc.CallMode = m_nCallMode == 1 || m_nCallMode == 2 ? m_nCallMode : 3;
  doc.Language = m_nLanguage;
  // Reads the language just stored above, so that assignment has to come first. A list view
  // without column widths makes the cast null and is skipped.
  if (auto* view = dynamic_cast<IColumnWidthView*>(doc.GetCallListView()))
    view->SetScriptColumnWidth(doc.Language > 0 ? kScriptColumnWidth : 0);
  doc.SendLateSMS = m_bSendLateSMS ? 1 : 0;
  doc.IgnoreDayNos = m_bIgnoreWork ? 1 : 0;
  doc.IgnoreHomNos = m_bIgnoreHome ? 1 : 0;
  doc.IgnoreMobNos = m_bIgnoreMobile ? 1 : 0;
  doc.ParResp = m_nContact;
  doc.SaveSettings(0);
  // Asked after the save, so the re-check runs with the new settings. Answering No leaves
  // m_bChanged set, and the next OK asks again.
  if (doc.m_nListedPupils > 0 && m_bChanged &&
      doc.MessageBox("Do you want to re-check parent contacts?", "Parvisto",
                     MB_YESNO | MB_ICONQUESTION) == IDYES) {
    doc.OnRecheckParentContacts();
    doc.RefreshViews();
    m_bChanged = 0;
  }
}

/*
 * Fills a map of named fields, hands it to the document's prompter under the dialog's name and,
 * for two of the three dialogs, reads the answers back from the same map. The help dialog only
 * shows text. The quick-start dialog keeps its choice in the profile, the sound warning in the
 * document's settings, and both store it only after the prompter returns IDOK. Those two call
 * OnInitDialog before building the map, because the map is filled from the members it loads.
 */
#include "config/SetupHelpDialogs.h"

#include <map>

#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/ProfileStore.h"
#include "platform/Prompter.h"

const char CToolTipsDlg::kQuickStartText[] =
    "1. To check for parent responses to calls sent previously, switch to 'Last Day Used' "
    "view\n\n2. Listen to voice messages && code reasons for absence.\n\n3. Change back to "
    "'Current Day' view & Press 'Get Absent Students' to get todays pupils from Attendance.\nor "
    "Press 'Select Pupils' to manually choose which parents require a call.\n\n4. Review todays "
    "list, removing any pupils that don't require calling.\n\n5. Press 'Send/Receive' to send "
    "calls to Parvisto, then later in the day, press again to update status of calls and listen "
    "to messages.\n\nFor detailed help select '>Help>Help Topics' from File Menu after closing "
    "this message";
const char CToolTipsDlg::kAdminText[] =
    "Click the button below to access instructions on using the Administrator functions in "
    "Parvisto";

// A topic other than 1 or 2 leaves title and text as they were, so a new object would show both
// empty.
int CHelpDlg::DoModal(int nTopic) {
  if (nTopic == 1) {
    m_strTitle = "User ID";
    m_strText =
        "This numeric ID is supplied by Parvisto - if you haven't got one, contact Parvisto "
        "immediately";
  } else if (nTopic == 2) {
    m_strTitle = "School STD Code";
    m_strText = "Please enter the area code of your schools telephone number. eg. 0121";
  }
  std::map<std::string, std::string> fields = {{"Title", m_strTitle}, {"Text", m_strText}};
  return m_pDoc->Prompter().RunDialog("CHelpDlg", fields);
}

int CToolTipsDlg::DoModal() {
  OnInitDialog();
  std::map<std::string, std::string> fields = {{"ShowAtStart", m_bShowAtStart ? "1" : "0"},
                                               {"Admin", m_bAdminButton ? "1" : "0"},
                                               {"Text", m_strText}};
  const int result = m_pDoc->Prompter().RunDialog("CToolTipsDlg", fields);
  // Leaving here skips OnOK, so a dialog closed any other way keeps the stored choice.
  if (result != IDOK) return result;
  m_bShowAtStart = fields["ShowAtStart"] == "1";
  OnOK();
  return IDOK;
}

void CToolTipsDlg::OnInitDialog() {
  // The default of 1 shows the box ticked until a choice has been stored.
  m_bShowAtStart = pv::GetProfileInt("Settings", "QuickStartGuide", 1) != 0;
  m_bAdminButton = pv::GetProfileInt("Settings", "Admin", 0) != 0;
  m_strText = m_bAdminButton ? kAdminText : kQuickStartText;
}

void CToolTipsDlg::OnOK() {
  pv::WriteProfileInt("Settings", "QuickStartGuide", m_bShowAtStart ? 1 : 0);
}

void CToolTipsDlg::OnAdminHelp() {
  m_pDoc->Opener().Open("https://" + m_pDoc->m_strWebHost +
                        "/2006/help/logged_in/login_to_pv.cfm#manageadmin");
}

int CNoSoundDialog::DoModal(CParvistoPDoc* pDoc) {
  m_pDoc = pDoc;
  OnInitDialog();
  std::map<std::string, std::string> fields = {{"DontWarnNoSound", m_bDontWarn ? "1" : "0"}};
  if (m_pDoc->Prompter().RunDialog("CNoSoundDialog", fields) != IDOK) return IDCANCEL;
  const bool ticked = fields["DontWarnNoSound"] == "1";
  // The window reports each click of the check box; an answer without them only its state.
  const auto clicks = fields.find("Clicks");
  // Replaying the clicks gives each one its own log line: "10" logs the "Dont warn" text and then
  // the "Warn" text, even though the box ends as it began if it started clear.
  if (clicks != fields.end()) {
    for (char click : clicks->second) OnDontWarn(click == '1');
  } else if (ticked != m_bDontWarn) {
    OnDontWarn(ticked);
  }
  // The reported final state overrides whatever the replayed clicks left, so OnOK stores the box
  // as it stood at closing.
  m_bDontWarn = ticked;
  OnOK();
  return IDOK;
}

void CNoSoundDialog::OnInitDialog() { m_bDontWarn = m_pDoc->DontWarnNoSound != 0; }

void CNoSoundDialog::OnDontWarn(bool ticked) {
  m_bDontWarn = ticked;
  m_pDoc->WriteLog(ticked ? "Dont warn about no soundcard setting selected"
                          : "Warn about no soundcard setting selected");
}

void CNoSoundDialog::OnOK() {
  m_pDoc->DontWarnNoSound = m_bDontWarn ? 1 : 0;
  m_pDoc->SaveSettings(0);
}

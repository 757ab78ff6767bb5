/*
 * Settles a click on the user accounts box in a fixed order: the interface type first, then the
 * administrator check for switching off, then a question before switching on; the result is the
 * tick the box must show.
 */
#include "config/UserAccountsSwitch.h"

#include <cctype>

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

namespace {

constexpr int kSEEMIS = 8;

// Ignores letter case, so the "ADMIN" that switching on stores as the user name passes here too.
bool IsAdmin(std::string name) {
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name == "admin";
}

}  // namespace

bool SwitchUserAccounts(CParvistoPDoc& doc, bool ticked) {
  if (doc.InterfaceType == kSEEMIS) {
    doc.MessageBox("Sorry this setting cannot be switched off", "Parvisto", MB_OK);
    doc.WriteLog(doc.m_strUserName +
                 " attempted to turn off user accounts setting - SEEMIS users cannot turn off");
    return true;
  }
  if (!ticked && !IsAdmin(doc.m_strUserName)) {
    doc.MessageBox("This setting can only be edited by the Parvisto administrator user", "Parvisto",
                   MB_OK);
    doc.WriteLog(doc.m_strUserName + " attempted to turn off user accounts setting");
    return true;
  }
  if (ticked) {
    // Anything but Yes leaves the document as it was and returns the stored setting for the box.
    if (doc.MessageBox("Are you sure you want to turn User Accounts on?\n\nThis setting creates "
                       "an extra layer of security when logging on.\n",
                       "User Accounts", MB_YESNO | MB_ICONQUESTION) != IDYES)
      return doc.UserAccounts != 0;
    doc.UserAccounts = 1;
    doc.m_strUserName = "ADMIN";
    doc.WriteLog("User accounts option enabled");
    return true;
  }
  doc.UserAccounts = 0;
  doc.WriteLog("User accounts option disabled");
  doc.m_strUserName.clear();
  return false;
}

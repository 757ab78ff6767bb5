// The "Calling" page without its window: calling mode, number kinds left out, how the
// parent contacts are chosen and the language of the outgoing message. Page 1 of the
// Configure sheet.
#pragma once

#include "config/PropertyPage.h"

class CCallSettingsPage : public CPropertyPage {
 public:
  CCallSettingsPage() : CPropertyPage("Calling") {}

  void OnInitDialog() override;
  void OnOK() override;
  void OnRelationships();
  void OnManageLanguages();
  void OnEnglishAndOther();
  void OnEnglishOnly();
  // Clicks: an ignore box (its state already in the member), a calling-mode radio button
  // (1, 2 or 3) and a contact radio button (0 or 1).
  void OnIgnoreClicked() { MarkChanged(); }
  void OnCallModeClicked(int mode);
  void OnContactClicked(int choice);

  int m_nCallMode = 1;
  bool m_bSendLateSMS = false;
  bool m_bIgnoreHome = false, m_bIgnoreWork = false, m_bIgnoreMobile = false;
  int m_bIgnoreEmail = 0;
  int m_nContact = 0;
  int m_nLanguage = 0;
  int m_bChanged = 0;
  // What the window enables and shows.
  bool m_bTextModesEnabled = true;
  bool m_bContactsEnabled = true;
  bool m_bRelationshipsEnabled = false;
  bool m_bManageVisible = true;

 private:
  void MarkChanged() {
    m_bChanged = 1;
    SetModified();
  }
  bool RelationshipsOffered() const;
};

// The panels of the Configure sheet's pages. Each shows its page model (Show) and takes
// what the controls hold back into it (Read) before the sheet applies the page.
#pragma once

#include <array>
#include <vector>

#include <wx/panel.h>

// Forward declarations are enough here because the panels hold these types only by pointer or
// reference; code that calls into them needs their full headers. wx/panel.h must be included in
// full, since CPagePanel derives from wxPanel.
class CParvistoPDoc;
class CSettingsPage;
class CCallSettingsPage;
class CDisplayandReportPage;
class CLogFileDlgPage;
class CTestNetPage;
class CPasswordPageRules;
class CGlobalBlockPage;
class CMediaPlayerCtrl;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxListCtrl;
class wxRadioButton;
class wxSpinButton;
class wxStaticText;
class wxTextCtrl;

// Both hooks do nothing by default, so a panel overrides just the ones it needs. Show() without
// arguments hides wxWindow::Show(bool) by name: called on a CPagePanel it fills controls, while wx
// itself, working through wxWindow, still switches visibility.
class CPagePanel : public wxPanel {
 public:
  explicit CPagePanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {}
  virtual void Show() {}
  virtual void Read() {}
};

class CConnectionPanel : public CPagePanel {
 public:
  CConnectionPanel(wxWindow* parent, CSettingsPage& page);
  void Show() override;
  void Read() override;

 private:
  void ReadBoxes();
  // Held by reference, not copied: the panel works directly on the model its creator passed in.
  CSettingsPage& m_page;
  wxStaticText *m_connection, *m_update, *m_interface;
  wxTextCtrl* m_wsid;
  std::array<wxCheckBox*, 6> m_boxes{};
  // Four rows of five fields, addressed [row][column]. The braces start the arrays as null
  // pointers, while the plain pointers in this class have no value until the constructor sets
  // them.
  std::array<std::array<wxTextCtrl*, 5>, 4> m_fields{};
  std::array<wxStaticText*, 4> m_rowLabels{};
  wxChoice* m_location;
};

class CCallingPanel : public CPagePanel {
 public:
  CCallingPanel(wxWindow* parent, CCallSettingsPage& page);
  void Show() override;
  void Read() override;

 private:
  CCallSettingsPage& m_page;
  std::array<wxRadioButton*, 3> m_modes{};
  wxCheckBox *m_lateSMS, *m_home, *m_work, *m_mobile, *m_email;
  wxRadioButton *m_parResp, *m_priority, *m_english, *m_other;
  wxButton *m_relationships, *m_manage;
  wxStaticText* m_manageLabel;
};

class CDisplayPanel : public CPagePanel {
 public:
  CDisplayPanel(wxWindow* parent, CDisplayandReportPage& page);
  void Show() override;
  void Read() override;

 private:
  CDisplayandReportPage& m_page;
  wxCheckBox *m_cancelled, *m_amend, *m_repUN, *m_repCAN, *m_update, *m_collate;
  std::array<wxRadioButton*, 3> m_years{};
  wxTextCtrl* m_points;
  wxCheckBox *m_sideBar, *m_background;
  std::array<wxCheckBox*, 3> m_icons{};
  wxStaticText* m_iconsLabel;
};

class CLogFilePanel : public CPagePanel {
 public:
  CLogFilePanel(wxWindow* parent, CLogFileDlgPage& page);
  void Show() override;
  void Read() override;

 private:
  std::vector<int> Selection() const;
  CLogFileDlgPage& m_page;
  wxListCtrl* m_list;
  wxTextCtrl *m_folder, *m_days;
};

class CTestPanel : public CPagePanel {
 public:
  // No member keeps doc, so Show and Read have no direct way to it; whatever needs the document
  // must get it during construction.
  CTestPanel(wxWindow* parent, CTestNetPage& page, CParvistoPDoc& doc);
  void Show() override;
  void Read() override;

 private:
  CTestNetPage& m_page;
  wxTextCtrl *m_number, *m_folder, *m_days;
  std::array<wxRadioButton*, 3> m_modes{};
  wxComboBox* m_testPage;
  std::vector<wxWindow*> m_downloadControls;
  CMediaPlayerCtrl* m_player;
};

class CPasswordPanel : public CPagePanel {
 public:
  CPasswordPanel(wxWindow* parent, CPasswordPageRules& page);
  void Show() override;
  void Read() override;

 private:
  CPasswordPageRules& m_page;
  wxTextCtrl *m_old, *m_new, *m_confirm;
  wxStaticText *m_length, *m_user, *m_userLabel;
};

class CBlocksPanel : public CPagePanel {
 public:
  CBlocksPanel(wxWindow* parent, CGlobalBlockPage& page);
  void Show() override;
  void Read() override;

 private:
  CGlobalBlockPage& m_page;
  wxListCtrl* m_list;
  wxTextCtrl* m_number;
};

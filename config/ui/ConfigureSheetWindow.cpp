/*
 * Builds the wx windows for the Configure sheet and for four standalone dialogs, over model
 * objects that hold the values and carry out the actions. The sheet window puts one panel per page
 * into a book, activates a page's model before filling its panel, and on OK or Apply reads the
 * visited panels back before the sheet acts. The standalone dialogs own their model as a member
 * and move values between it and the controls around the model's calls. Registration hands the
 * sheet a runner and gives the prompter one entry per dialog name, and both paths reduce the
 * window's result to IDOK or IDCANCEL.
 */
#include "config/ui/ConfigureSheetWindow.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/propdlg.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "config/ColumnWidths.h"
#include "config/ConfigureSheet.h"
#include "config/UserAccounts.h"
#include "config/ui/ConfigurePages.h"
#include "config/ui/SchoolPageWnd.h"
#include "reports/ui/TemplatePage.h"
#include "core/ParvistoPDoc.h"
#include "misimport/ui/WriteBackMarksPage.h"
#include "pupildialogs/ui/FiltersPanel.h"

namespace {

// The models take std::string, the controls wxString. Both helpers name UTF-8 explicitly, so the
// text does not depend on the current locale. FromUTF8 gives an empty string for bytes that are
// not valid UTF-8.
std::string Utf8(const wxString& text) { return text.ToStdString(wxConvUTF8); }
wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

// A page panel around a panel of another subsystem.
class JoinedPanel : public CPagePanel {
 public:
  // make runs once, inside this constructor, so it may capture the caller's locals by reference.
  // read is kept and runs much later, so whatever it captures must still exist then.
  JoinedPanel(wxWindow* parent, std::function<wxWindow*(wxWindow*)> make,
              std::function<void()> read = {})
      : CPagePanel(parent), m_read(std::move(read)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_inner = make(this);
    top->Add(m_inner, 1, wxEXPAND);
    SetSizerAndFit(top);
  }
  void Read() override {
    // Calling an empty std::function throws, hence the test. The pages joined without a read
    // function take their controls over through the sheet page's onOK callback instead.
    if (m_read) m_read();
  }
  wxWindow* Inner() const { return m_inner; }

 private:
  wxWindow* m_inner;
  std::function<void()> m_read;
};

class ConfigureSheetWindow : public wxPropertySheetDialog {
 public:
  ConfigureSheetWindow(wxWindow* parent, CMyPropertySheet2& sheet, int page) : m_sheet(sheet) {
    // The book control exists only after Create, and it is the parent of the panels below, so this
    // has to come first.
    Create(parent, wxID_ANY, Wx(sheet.Caption()));
    CParvistoPDoc& doc = *sheet.Document();
    wxBookCtrlBase* book = GetBookCtrl();
    // The order of these push_back calls is the page order: position i here is paired with
    // sheet.GetPage(i) below and in ShowPage and ReadVisited. The filters panel, for example, is
    // pushed third and so gets index 2, which kFilters must equal. A new page has to take the same
    // position in both places.
    m_panels.push_back(new CConnectionPanel(book, sheet.Connection()));
    m_panels.push_back(new CCallingPanel(book, sheet.Calling()));
    CFiltersPanel* filters = nullptr;
    m_panels.push_back(new JoinedPanel(
        book,
        [&](wxWindow* p) {
          // The filters model is initialised on the first visit; the panel shows it then.
          filters = new CFiltersPanel(p, sheet.FilterModel());
          return filters;
        },
        [&filters_ = m_filters] {
          if (filters_) filters_->ReadStyle();
        }));
    // Set only after the JoinedPanel is built, while m_filters is still null. That is why the read
    // function above captures the member by reference; a copy of the pointer would have stayed
    // null and ReadStyle would not run.
    m_filters = filters;
    m_panels.push_back(new CDisplayPanel(book, sheet.Display()));
    m_panels.push_back(new CLogFilePanel(book, sheet.LogFile()));
    m_panels.push_back(new CTestPanel(book, sheet.Test(), doc));
    CWriteBackMarksPage* writeBack = nullptr;
    m_panels.push_back(new JoinedPanel(book, [&](wxWindow* p) {
      writeBack = new CWriteBackMarksPage(p, &doc);
      return writeBack;
    }));
    // The page's own panel keeps the values it shows: the sheet applies those.
    sheet.WriteBack().onInit = [writeBack] { writeBack->OnSetActive(); };
    // The callbacks sit in the sheet's page but point at a child of this window, so they may run
    // only while the window lives. OnOK and OnApply below keep to this by calling the sheet before
    // the window goes.
    sheet.WriteBack().onOK = [writeBack] { writeBack->OnOK(); };
    CSchoolPageWnd* school = nullptr;
    m_panels.push_back(new JoinedPanel(book, [&](wxWindow* p) {
      school = new CSchoolPageWnd(p, sheet.SchoolModel());
      return school;
    }));
    // The window shows the sheet's page model: loading it also fills the controls, and
    // OK takes the controls into it before it is sent.
    sheet.School().onInit = [school] { school->OnFirstShow(); };
    sheet.School().onOK = [school] { school->OnOK(); };
    m_school = school;
    m_panels.push_back(new CPasswordPanel(book, sheet.Password()));
    m_panels.push_back(new CBlocksPanel(book, sheet.Blocks()));
    CTemplatePage* templates = nullptr;
    m_panels.push_back(new JoinedPanel(book, [&](wxWindow* p) {
      templates = new CTemplatePage(p, doc);
      return templates;
    }));
    // The templates page fetches on its first showing and marks the sheet's page changed
    // when a choice changes; the sheet's OK saves its choices.
    templates->Model().m_fnSetModified = [&sheet] { sheet.Templates().SetModified(); };
    sheet.Templates().onInit = [templates] { templates->InitPage(); };
    sheet.Templates().onOK = [templates] { templates->OnOK(); };
    // The vector access is unchecked, so there must be at least as many panels as the sheet has
    // pages.
    for (int i = 0; i < sheet.GetPageCount(); ++i)
      book->AddPage(m_panels[static_cast<size_t>(i)], Wx(sheet.GetPage(i)->Caption()));
    CreateButtons(wxOK | wxCANCEL | wxAPPLY | wxHELP);
    // Comes after the pages and buttons are in place, because it sizes the dialog to fit them.
    LayoutDialog();

    // Bound after the pages are added, so selections made by the book while it is being filled do
    // not activate any page model.
    book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
      ShowPage(event.GetSelection());
      event.Skip();
    });
    // These handlers do not skip the event, so wxDialog's default handling of OK does not run as
    // well; closing is left to the EndModal calls in them.
    Bind(wxEVT_BUTTON, &ConfigureSheetWindow::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &ConfigureSheetWindow::OnApply, this, wxID_APPLY);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_sheet.OnHelp(); }, wxID_HELP);
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { m_sheet.OnHelp(); });
    // A page's button may end the sheet (a new MIS type): it closes as Cancel.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
      // This handler has no id, so it sees button clicks that bubble up from the pages as well as
      // the sheet's own. Skipping lets the button's real handler go on, and CallAfter delays the
      // question until that handler has finished. IsModal prevents a second EndModal when OK or
      // Cancel has already ended the dialog.
      event.Skip();
      CallAfter([this] {
        if (m_sheet.EndRequested() && IsModal()) EndModal(wxID_CANCEL);
      });
    });
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
          // The school form marks only itself changed; the sheet's page takes the mark over.
          if (m_school && m_school->Page().m_bModified) {
            // wx sends this event repeatedly, so the mark is moved rather than copied. Left set on
            // the school form, it would mark the sheet's page again after an Apply and bring the
            // Apply button back to life.
            m_sheet.School().SetModified();
            m_school->Page().SetModified(false);
          }
          event.Enable(m_sheet.IsApplyEnabled());
        },
        wxID_APPLY);
    book->SetSelection(static_cast<size_t>(page));
    // Needed although SetSelection can trigger ShowPage through the event: for page 0, which the
    // book has already selected, no change may be reported and the page would stay empty.
    ShowPage(page);
  }

 private:
  // Brings page index forward: activates its model, then fills its panel. An index outside the
  // panels, such as the -1 a book reports for no selection, is ignored.
  void ShowPage(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_panels.size()) return;
    // Must be asked before SetActivePage, since activating the page is what makes it count as
    // visited.
    const bool first = !m_sheet.GetPage(index)->IsVisited();
    m_sheet.SetActivePage(index);
    // JoinedPanel does not override Show, so the call below does nothing for the filters. Their
    // panel is filled here instead, once, after the activation has initialised its model.
    if (first && index == CMyPropertySheet2::kFilters && m_filters) m_filters->ShowPage();
    m_panels[static_cast<size_t>(index)]->Show();
  }
  // Takes over just the pages that were opened. The controls of an unopened page have not been
  // filled by Show, and reading them would replace the model's values with blanks.
  void ReadVisited() {
    for (int i = 0; i < m_sheet.GetPageCount(); ++i)
      if (m_sheet.GetPage(i)->IsVisited()) m_panels[static_cast<size_t>(i)]->Read();
  }
  void OnOK(wxCommandEvent&) {
    ReadVisited();
    // The window closes in both cases; a sheet result other than IDOK is passed on as Cancel.
    EndModal(m_sheet.OnOK() == IDOK ? wxID_OK : wxID_CANCEL);
  }
  void OnApply(wxCommandEvent&) {
    ReadVisited();
    // Unlike OK this leaves the window open, unless applying has asked for the sheet to end.
    m_sheet.OnApply();
    if (m_sheet.EndRequested()) EndModal(wxID_CANCEL);
  }

  CMyPropertySheet2& m_sheet;
  // Not owned: the panels are children of the book, and wx destroys them with it. The index is the
  // page index.
  std::vector<CPagePanel*> m_panels;
  CFiltersPanel* m_filters = nullptr;
  CSchoolPageWnd* m_school = nullptr;
};

// The Connection page on its own, with its own OK and Cancel.
class ConnectionAloneWindow : public wxDialog {
 public:
  ConnectionAloneWindow(wxWindow* parent, CParvistoPDoc& doc)
      : wxDialog(parent, wxID_ANY, "Connection") {
    // The model must have its document and the run-alone mark before OnInitDialog, and be
    // initialised before the panel is built on it and shows its values.
    m_page.SetDocument(&doc);
    m_page.m_bRunAlone = 1;
    m_page.OnInitDialog();
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_panel = new CConnectionPanel(this, m_page);
    top->Add(m_panel, 1, wxEXPAND);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 6);
    SetSizerAndFit(top);
    // This is CPagePanel's Show, which fills the controls; it does not make the window visible.
    m_panel->Show();
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
          // The controls go into the model first, because OnOK works on the model. Cancel has no
          // handler here: wxDialog closes without Read, so typed values are dropped.
          m_panel->Read();
          m_page.OnOK();
          EndModal(wxID_OK);
        },
        wxID_OK);
  }

 private:
  CSettingsPage m_page;
  CConnectionPanel* m_panel;
};

// Edits one width per row of CColumnWidths::kRowDefs. The model m_dlg holds the numbers, the text
// fields hold what the user typed, and text goes to the model on a spin, Apply or OK.
class ColumnWidthsWindow : public wxDialog {
 public:
  ColumnWidthsWindow(wxWindow* parent, CParvistoPDoc& doc)
      : wxDialog(parent, wxID_ANY, "Amend Column Widths") {
    m_dlg.SetDocument(&doc);
    m_dlg.OnInitDialog();
    // One control id per row, in the order of kRowDefs; the ids do not run in sequence (row 3 is
    // 1009, row 4 is 1018). If kRows grows without a new entry here, the language fills the gap
    // with id 0; if it shrinks, this no longer compiles.
    const int fieldIds[CColumnWidths::kRows] = {1004, 1007, 1008, 1009, 1018, 1010, 1011, 1012,
                                                1017, 1003, 1005, 1016, 1015, 1013, 1014, 1006};
    auto* grid = new wxFlexGridSizer(3, 4, 6);
    for (int r = 0; r < CColumnWidths::kRows; ++r) {
      grid->Add(
          new wxStaticText(this, wxID_ANY, CColumnWidths::kRowDefs[static_cast<size_t>(r)].label),
          0, wxALIGN_CENTER_VERTICAL);
      auto* field = new wxTextCtrl(this, fieldIds[r], "", wxDefaultPosition, wxSize(60, -1));
      // The sixteen rows listed above give spin ids 1401 to 1416. A seventeenth row, r = 16, would
      // get 1401 + 16 = 1417, which is the Apply button's id.
      auto* spin =
          new wxSpinButton(this, 1401 + r, wxDefaultPosition, wxSize(-1, 24), wxSP_VERTICAL);
      // The button's own position is not read anywhere; it only tells up from down. The wide range
      // keeps it from reaching an end and falling silent.
      spin->SetRange(-100000, 100000);
      m_fields[static_cast<size_t>(r)] = field;
      grid->Add(field);
      grid->Add(spin);
      // Hands the model the field's present text, so a number just typed but not yet applied is
      // the one passed to the step. r is captured by value because the handlers outlive the loop.
      auto step = [this, r](int by) {
        m_dlg.OnWidthSpin(r, by, Utf8(m_fields[static_cast<size_t>(r)]->GetValue()));
        ShowWidths();
      };
      spin->Bind(wxEVT_SPIN_UP, [step](wxSpinEvent&) { step(1); });
      spin->Bind(wxEVT_SPIN_DOWN, [step](wxSpinEvent&) { step(-1); });
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* apply = new wxButton(this, 1417, "Apply");
    auto* reset = new wxButton(this, 1208, "Reset");
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 3);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 3);
    buttons->Add(apply, 0, wxALL, 3);
    buttons->Add(reset, 0, wxALL, 3);
    buttons->Add(new wxButton(this, 1153, "Help"), 0, wxALL, 3);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 8);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizerAndFit(top);
    ShowWidths();
    apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_dlg.OnApply(Fields()); });
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      m_dlg.OnReset();
      ShowWidths();
    });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
          // Read once, so the values stored and the values checked are the same text.
          const auto fields = Fields();
          m_dlg.OnApply(fields);
          // The widths are stored; a field that is no whole number keeps the dialog open.
          if (!CColumnWidths::AllWhole(fields)) {
            wxMessageBox("Please enter an integer.", "Parvisto", wxOK | wxICON_EXCLAMATION, this);
            return;
          }
          EndModal(wxID_OK);
        },
        wxID_OK);
  }

 private:
  std::array<std::string, CColumnWidths::kRows> Fields() const {
    std::array<std::string, CColumnWidths::kRows> out;
    for (size_t r = 0; r < out.size(); ++r) out[r] = Utf8(m_fields[r]->GetValue());
    return out;
  }
  // Refreshes the fields from the model. ChangeValue sends no text event, so a refresh cannot be
  // mistaken for typing.
  void ShowWidths() {
    for (size_t r = 0; r < m_fields.size(); ++r)
      m_fields[r]->ChangeValue(wxString::Format("%d", m_dlg.m_Widths[r]));
  }
  CColumnWidths m_dlg;
  std::array<wxTextCtrl*, CColumnWidths::kRows> m_fields{};
};

// Lists the accounts held by m_dlg and offers actions on the selected one. The list is only a
// picture of m_dlg.m_Rows: actions change the model, and the rows are then drawn again.
class EditUsersWindow : public wxDialog {
 public:
  EditUsersWindow(wxWindow* parent, CParvistoPDoc& doc) : wxDialog(parent, wxID_ANY, "View Users") {
    m_dlg.SetDocument(&doc);
    m_list = new wxListCtrl(this, 1005, wxDefaultPosition, wxSize(540, 220),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    // The columns of the heading string; width 0 hides a column.
    const std::string headings = CEditUserDlg::kHeadings;
    size_t start = 0;
    int column = 0;
    // Splits "title,width" items at the semicolons. With "A,50;B,0" the first item ends at 4 and
    // adds A with width 50; the second find fails, so end becomes 8 and B is added with width 0;
    // start is then 9 and the loop ends. Empty items use up no column number. A non-empty item
    // must contain a comma, as the width is read right behind it.
    while (start < headings.size()) {
      size_t end = headings.find(';', start);
      if (end == std::string::npos) end = headings.size();
      const std::string item = headings.substr(start, end - start);
      const size_t comma = item.find(',');
      if (!item.empty())
        m_list->InsertColumn(column++, Wx(item.substr(0, comma)), wxLIST_FORMAT_LEFT,
                             std::atoi(item.c_str() + comma + 1));
      start = end + 1;
    }
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto* add = new wxButton(this, 1138, "Add New User");
    m_edit = new wxButton(this, 1147, "Edit User");
    m_delete = new wxButton(this, 1148, "Delete User");
    m_reset = new wxButton(this, 1150, "Reset Pass");
    auto* help = new wxButton(this, 1153, "Help");
    for (wxButton* b : {add, m_edit, m_delete, m_reset, help})
      buttons->Add(b, 0, wxALL | wxEXPAND, 2);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"), 0, wxALL | wxEXPAND, 2);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_list, 1, wxEXPAND | wxALL, 6);
    top->Add(buttons, 0, wxALL, 4);
    SetSizerAndFit(top);
    m_dlg.OnInitDialog();
    // Needs the list columns and the three member buttons to exist and the model to be
    // initialised, so it comes after all of them.
    ShowRows();
    m_list->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
      event.Skip();
      // The list may not have updated its selection when the mouse event arrives. The event is
      // skipped so the control can handle it, and the selection is read afterwards. GetNextItem
      // returns -1 when no row is selected, and that is passed on as it is.
      CallAfter([this] {
        m_dlg.OnListClick(
            static_cast<int>(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)));
        ShowButtons();
      });
    });
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Act([this] { m_dlg.OnAddUser(); }); });
    m_edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Act([this] { m_dlg.OnEditUser(); }); });
    m_delete->Bind(wxEVT_BUTTON,
                   [this](wxCommandEvent&) { Act([this] { m_dlg.OnDeleteUser(); }); });
    m_reset->Bind(wxEVT_BUTTON,
                  [this](wxCommandEvent&) { Act([this] { m_dlg.OnResetPassword(); }); });
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_dlg.OnHelp(); });
  }

 private:
  // Runs an action on the model and redraws, since it may have changed the rows, the selection or
  // the buttons' state. Help changes none of these and bypasses it.
  void Act(const std::function<void()>& action) {
    action();
    ShowRows();
  }
  void ShowButtons() {
    for (wxButton* b : {m_edit, m_delete, m_reset}) b->Enable(m_dlg.m_bButtonsEnabled);
  }
  // Rebuilds the whole list. InsertItem fills column 0 and SetItem columns 1 to 7, so each row
  // needs at least eight entries. Deleting the items loses the selection, so it is set again from
  // m_nSelected, which is an index into m_Rows and so also into the list; a negative value means
  // none.
  void ShowRows() {
    m_list->DeleteAllItems();
    for (size_t i = 0; i < m_dlg.m_Rows.size(); ++i) {
      const long at = m_list->InsertItem(static_cast<long>(i), Wx(m_dlg.m_Rows[i][0]));
      for (int c = 1; c < 8; ++c)
        m_list->SetItem(at, c, Wx(m_dlg.m_Rows[i][static_cast<size_t>(c)]));
    }
    if (m_dlg.m_nSelected >= 0)
      m_list->SetItemState(m_dlg.m_nSelected, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ShowButtons();
  }
  CEditUserDlg m_dlg;
  wxListCtrl* m_list;
  wxButton *m_edit, *m_delete, *m_reset;
};

class AddUserWindow : public wxDialog {
 public:
  AddUserWindow(wxWindow* parent, CParvistoPDoc& doc, std::map<std::string, std::string>& fields)
      : wxDialog(parent, wxID_ANY, "Add new user") {
    m_dlg.SetDocument(&doc);
    // A missing or empty entry gives the fallback, but text that is no number gives 0 through
    // atoi. For "Expiry" with fallback 30: no entry gives 30, "45" gives 45 and "abc" gives 0.
    auto number = [&fields](const char* key, int fallback) {
      auto it = fields.find(key);
      return it == fields.end() || it->second.empty() ? fallback : std::atoi(it->second.c_str());
    };
    m_dlg.m_bAddMode = number("AddMode", 1);
    // operator[] adds an empty "UserName" entry to the caller's map if there was none.
    m_dlg.m_strUserName = fields["UserName"];
    m_dlg.m_nExpiry = number("Expiry", 30);
    m_dlg.m_bAddCalls = number("AddCalls", 1);
    m_dlg.m_bSelectStudents = number("SelectStudents", 1);
    m_dlg.m_bGetAbsent = number("GetAbsent", 1);
    // Runs once the values from the map are in the model; the caption and the button label are
    // read from the model after this call, not before.
    m_dlg.OnInitDialog();
    SetTitle(Wx(m_dlg.m_strCaption));
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->Add(new wxStaticText(this, wxID_ANY, "Username"), 0, wxALIGN_CENTER_VERTICAL);
    m_name =
        new wxTextCtrl(this, 1145, Wx(m_dlg.m_strUserName), wxDefaultPosition, wxSize(180, -1));
    grid->Add(m_name);
    top_ = new wxBoxSizer(wxVERTICAL);
    top_->Add(grid, 0, wxALL, 8);
    auto* expiry = new wxStaticBoxSizer(wxHORIZONTAL, this, "Change password every");
    m_expiry = new wxTextCtrl(this, 1146, "", wxDefaultPosition, wxSize(50, -1));
    auto* spin = new wxSpinButton(this, 1401, wxDefaultPosition, wxDefaultSize,
                                  wxSP_VERTICAL | wxSP_ARROW_KEYS);
    spin->SetRange(-100000, 100000);
    expiry->Add(m_expiry, 0, wxALL, 2);
    expiry->Add(spin, 0, wxALL, 2);
    expiry->Add(new wxStaticText(this, wxID_ANY, "days"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    top_->Add(expiry, 0, wxALL, 8);
    // The permission boxes stay hidden: every account gets the three permissions.
    for (auto [id, label] : {std::pair<int, const char*>{1129, "Enable Add calls"},
                             {1131, "Enable Select Students"},
                             {1130, "Enable Get Absent Students"}}) {
      // The boxes are not kept or read by any handler here; the permissions travel in the three
      // model flags set above.
      auto* box = new wxCheckBox(this, id, label);
      box->Hide();
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* add = new wxButton(this, 1149, Wx(m_dlg.m_strButton));
    buttons->Add(add, 0, wxALL, 3);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"), 0, wxALL, 3);
    auto* help = new wxButton(this, 1153, "Help");
    buttons->Add(help, 0, wxALL, 3);
    top_->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizerAndFit(top_);
    ShowExpiry();
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      const long at = m_name->GetInsertionPoint();
      const wxString upper = m_name->GetValue().Upper();
      // Only a real change is written back, which leaves the caret alone while capitals are typed.
      // ChangeValue, unlike SetValue, sends no new text event, so this handler does not call
      // itself. Replacing the text moves the caret, so it is put back: after an "i" typed as the
      // third letter it stays at 3.
      if (upper != m_name->GetValue()) {
        m_name->ChangeValue(upper);
        m_name->SetInsertionPoint(at);
      }
    });
    spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent&) {
      m_dlg.OnExpiryDeltaPos(1);
      ShowExpiry();
    });
    spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent&) {
      m_dlg.OnExpiryDeltaPos(-1);
      ShowExpiry();
    });
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      // Copies the fields into the model before it acts; an expiry that is no number becomes 0.
      // Afterwards the name is taken back from the model, which may have changed it. The dialog
      // stays open, ready for another entry.
      m_dlg.m_strUserName = Utf8(m_name->GetValue());
      m_dlg.m_nExpiry = std::atoi(Utf8(m_expiry->GetValue()).c_str());
      m_dlg.OnAddUser();
      m_name->ChangeValue(Wx(m_dlg.m_strUserName));
    });
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_dlg.OnHelp(); });
    // Enter closes without sending anything.
    SetAffirmativeId(wxID_CANCEL);
  }

 private:
  void ShowExpiry() { m_expiry->ChangeValue(wxString::Format("%d", m_dlg.m_nExpiry)); }
  CAddNewUserDlg m_dlg;
  wxTextCtrl *m_name, *m_expiry;
  wxBoxSizer* top_;
};

// Takes ownership of window and deletes it when the dialog has closed. A null pointer, or a window
// that is no dialog, gives IDCANCEL. The user list and the add-user dialog close through
// wxID_CANCEL, so they report IDCANCEL even after accounts were changed.
int Modal(wxWindow* window) {
  std::unique_ptr<wxWindow> owned(window);
  auto* dialog = dynamic_cast<wxDialog*>(window);
  return dialog && dialog->ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

}  // namespace

// The window keeps a reference to sheet, so the sheet must live longer than the window. The caller
// owns the result.
wxWindow* CreateConfigureSheetWindow(wxWindow* parent, CMyPropertySheet2& sheet, int page) {
  return new ConfigureSheetWindow(parent, sheet, page);
}

// Chooses the dialog by its exact name; an unknown name returns null, which Modal turns into
// IDCANCEL. Only the add-user dialog uses fields.
wxWindow* CreateConfigDialogWindow(wxWindow* parent, CParvistoPDoc& doc, const std::string& name,
                                   std::map<std::string, std::string>& fields) {
  if (name == "CSettingsPage") return new ConnectionAloneWindow(parent, doc);
  if (name == "CColumnWidths") return new ColumnWidthsWindow(parent, doc);
  if (name == "CEditUserDlg") return new EditUsersWindow(parent, doc);
  if (name == "CAddNewUserDlg") return new AddUserWindow(parent, doc, fields);
  return nullptr;
}

void RegisterConfigDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc) {
  CMyPropertySheet2::SetRunner([](CMyPropertySheet2& sheet) {
    // Lives on the stack, so it is destroyed when the runner returns, after ShowModal has
    // finished. The runner opens the sheet at page 0.
    ConfigureSheetWindow window(nullptr, sheet, 0);
    return window.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
  });
  // The registered functions are called after this one has returned, so they hold the document's
  // address and their own copy of the name. The document must exist for as long as the prompter
  // can open these dialogs.
  CParvistoPDoc* pDoc = &doc;
  // Each name must match one tested in CreateConfigDialogWindow; otherwise the dialog would not
  // appear and the call would end as a cancel.
  for (const char* name : {"CSettingsPage", "CColumnWidths", "CEditUserDlg", "CAddNewUserDlg"}) {
    const std::string n = name;
    prompter.RegisterDialog(n, [pDoc, n](wxWindow* parent, std::map<std::string, std::string>& f) {
      return Modal(CreateConfigDialogWindow(parent, *pDoc, n, f));
    });
  }
}

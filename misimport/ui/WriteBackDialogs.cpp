#include "misimport/ui/WriteBackDialogs.h"

#include <cstdlib>
#include <map>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/ui/HMXStatic.h"
#include "controls/ui/HyperLink.h"
#include "core/ParvistoPDoc.h"
#include "platform/ui/WxPrompter.h"

namespace {

enum {
  IDC_AM_ONLY = 1475,
  IDC_PM_ONLY = 1476,
  IDC_BOTH = 1477,
  IDC_NAME = 1471,
  IDC_SESSION_BEFORE = 1469,
  IDC_LESSON_BEFORE = 1473,
  IDC_SESSION_AFTER = 1470,
  IDC_LESSON_AFTER = 1474,
  IDC_DATE = 1421,
  IDC_CLICK_HERE = 1501,
  IDC_FIRST_LESSON = 1022,
  IDC_LAST_LESSON = 1499,
  IDC_MARK = 1500
};

constexpr ColorRef kBlack = 0;
constexpr ColorRef kRed = 255;

}  // namespace

CWritebackAsk::CWritebackAsk(wxWindow* parent, CParvistoPDoc* doc)
    : wxDialog(parent, wxID_ANY, "Writeback question"), m_Rules(doc) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(
      new wxStaticText(this, wxID_ANY, "Which session(s) do you want to write attendance mark to?"),
      0, wxALL, 10);
  const struct {
    int id;
    const char* text;
  } radios[] = {{IDC_AM_ONLY, "AM Only"}, {IDC_PM_ONLY, "PM Only"}, {IDC_BOTH, "Both"}};
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // A group always holds a chosen button here; a hidden one holds it until the user chooses.
  auto* none = new wxRadioButton(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  none->SetValue(true);
  none->Hide();
  for (int i = 0; i < 3; ++i) {
    m_pRadios[i] = new wxRadioButton(this, radios[i].id, radios[i].text);
    m_pRadios[i]->SetValue(false);
    const int id = radios[i].id;
    m_pRadios[i]->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { m_Rules.OnRadio(id); });
    row->Add(m_pRadios[i], 0, wxALL, 6);
  }
  top->Add(row, 0, wxALIGN_CENTER);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  buttons->Add(ok, 0, wxALL, 4);
  buttons->Add(cancel, 0, wxALL, 4);
  top->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 8);
  SetSizerAndFit(top);
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
}

wxRadioButton* CWritebackAsk::Radio(int id) {
  for (wxRadioButton* r : m_pRadios)
    if (r->GetId() == id) return r;
  return nullptr;
}

void CWritebackAsk::OnOK() {
  if (m_Rules.OnOK()) EndModal(wxID_OK);
}

CWritebackConfirm::CWritebackConfirm(wxWindow* parent, CParvistoPDoc* doc)
    : wxDialog(parent, wxID_ANY, "Writeback Mark Confirmation"), m_Rules(doc) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(3, 6, 10);
  auto label = [&](const char* text) { grid->Add(new wxStaticText(this, wxID_ANY, text)); };
  auto mark = [&](int id) {
    auto* field = new CHMXStatic(this, id, "", wxDefaultPosition, wxSize(120, -1));
    field->SetFontStyle(8, true, false, "MS Shell Dlg");
    grid->Add(field);
    return field;
  };
  label("Name :");
  m_pName = mark(IDC_NAME);
  m_pDate = new wxStaticText(this, IDC_DATE, "");
  grid->Add(m_pDate);
  label("");
  label("AM/PM");
  label("Lessons");
  label("Before :");
  m_pMarks[0] = mark(IDC_SESSION_BEFORE);
  m_pMarks[1] = mark(IDC_LESSON_BEFORE);
  label("After :");
  m_pMarks[2] = mark(IDC_SESSION_AFTER);
  m_pMarks[3] = mark(IDC_LESSON_AFTER);
  top->Add(grid, 0, wxALL, 10);
  auto* manual = new wxBoxSizer(wxHORIZONTAL);
  manual->Add(new wxStaticText(this, wxID_ANY, "To edit lesson marks manually,"), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  auto* link = new CHyperLink(this, IDC_CLICK_HERE, "Click here");
  link->SetOpenOnClick(false);
  manual->Add(link, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(manual, 0, wxLEFT | wxRIGHT, 10);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  top->Add(ok, 0, wxALIGN_RIGHT | wxALL, 8);
  SetSizerAndFit(top);
  m_pName->SetTextColor(kBlack);
  m_pMarks[0]->SetTextColor(kRed);
  m_pMarks[1]->SetTextColor(kRed);
  m_pMarks[2]->SetTextColor(kBlack);
  m_pMarks[3]->SetTextColor(kBlack);
  // The link sends one command per click; that command alone runs the lesson write.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnClickHere(); }, IDC_CLICK_HERE);
}

int CWritebackConfirm::DoModal(const std::string& sessionBefore, const std::string& sessionAfter,
                               const std::string& name, const std::string& lessonBefore,
                               const std::string& lessonAfter, std::int64_t day, CParvistoPDoc* doc,
                               const std::string& pupilId) {
  m_Rules.m_SessionBefore = sessionBefore;
  m_Rules.m_SessionAfter = sessionAfter;
  m_Rules.m_Name = name;
  m_Rules.m_LessonBefore = lessonBefore;
  m_Rules.m_LessonAfter = lessonAfter;
  m_Rules.m_Day = day;
  m_Rules.m_PupilID = pupilId;
  (void)doc;
  ShowMarks();
  return ShowModal();
}

void CWritebackConfirm::ShowMarks() {
  m_pName->SetLabel(wxString::FromUTF8(m_Rules.m_Name));
  const std::string* texts[4] = {&m_Rules.m_SessionBefore, &m_Rules.m_LessonBefore,
                                 &m_Rules.m_SessionAfter, &m_Rules.m_LessonAfter};
  for (int i = 0; i < 4; ++i) m_pMarks[i]->SetLabel(wxString::FromUTF8(*texts[i]));
  m_pDate->SetLabel(m_Rules.DayText());
  Layout();
}

void CWritebackConfirm::OnClickHere() {
  m_Rules.OnManualLessons([this] {
    for (CHMXStatic* field : m_pMarks) {
      field->SetLabel("Updating");
      field->Hide();
      field->Show();
    }
  });
  ShowMarks();
}

CWriteBackLessons::CWriteBackLessons(wxWindow* parent, CParvistoPDoc* doc)
    : wxDialog(parent, wxID_ANY, "Write to Lesson Monitor"), m_Rules(doc) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, 6, 10);
  wxArrayString lessons;
  for (const std::string& lesson : m_Rules.Lessons()) lessons.Add(wxString::FromUTF8(lesson));
  grid->Add(new wxStaticText(this, wxID_ANY, "From lesson"), 0, wxALIGN_CENTER_VERTICAL);
  m_pFirst = new wxChoice(this, IDC_FIRST_LESSON, wxDefaultPosition, wxSize(120, -1), lessons);
  grid->Add(m_pFirst);
  grid->Add(new wxStaticText(this, wxID_ANY, "To lesson"), 0, wxALIGN_CENTER_VERTICAL);
  m_pLast = new wxChoice(this, IDC_LAST_LESSON, wxDefaultPosition, wxSize(120, -1), lessons);
  grid->Add(m_pLast);
  grid->Add(new wxStaticText(this, wxID_ANY, "Attendance Mark"), 0, wxALIGN_CENTER_VERTICAL);
  m_pMark = new wxTextCtrl(this, IDC_MARK, "", wxDefaultPosition, wxSize(60, -1));
  m_pMark->ForceUpper();
  grid->Add(m_pMark);
  top->Add(grid, 0, wxALL, 10);
  top->Add(
      new wxStaticText(this, wxID_ANY,
                       "Writing a mark back this way will overwrite any existing lesson marks"),
      0, wxLEFT | wxRIGHT, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  buttons->Add(ok, 0, wxALL, 4);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
  top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 6);
  SetSizerAndFit(top);
  if (!lessons.empty()) {
    m_pFirst->SetSelection(0);
    m_pLast->SetSelection(0);
  }
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
}

int CWriteBackLessons::DoModal(CParvistoPDoc* doc) {
  (void)doc;
  return ShowModal();
}

void CWriteBackLessons::OnOK() {
  CWriteBackLessonsRules::Focus focus = CWriteBackLessonsRules::kNone;
  if (m_Rules.OnOK(m_pFirst->GetSelection(), m_pLast->GetSelection(),
                   m_pMark->GetValue().ToStdString(wxConvUTF8), &focus)) {
    EndModal(wxID_OK);
    return;
  }
  if (focus == CWriteBackLessonsRules::kFirstList) m_pFirst->SetFocus();
  if (focus == CWriteBackLessonsRules::kLastList) m_pLast->SetFocus();
  if (focus == CWriteBackLessonsRules::kMark) m_pMark->SetFocus();
}

void RegisterWriteBackDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc) {
  prompter.RegisterDialog("CWritebackAsk", [&doc](wxWindow* parent, auto& fields) {
    CWritebackAsk dialog(parent, &doc);
    if (dialog.ShowModal() != wxID_OK) return IDCANCEL;
    fields["Session"] = dialog.Rules().m_Session;
    return IDOK;
  });
  prompter.RegisterDialog("CWritebackConfirm", [&doc](wxWindow* parent, auto& fields) {
    CWritebackConfirm dialog(parent, &doc);
    dialog.DoModal(fields["SessionBefore"], fields["SessionAfter"], fields["Name"],
                   fields["LessonBefore"], fields["LessonAfter"],
                   std::strtoll(fields["Day"].c_str(), nullptr, 10), &doc, fields["PupilID"]);
    return IDOK;
  });
  prompter.RegisterDialog("CWriteBackLessons", [&doc](wxWindow* parent, auto& fields) {
    CWriteBackLessons dialog(parent, &doc);
    if (dialog.DoModal(&doc) != wxID_OK) return IDCANCEL;
    const CWriteBackLessonsRules& r = dialog.Rules();
    fields["Mark"] = r.m_Mark;
    fields["FirstLesson"] = r.m_FirstLesson;
    fields["LastLesson"] = r.m_LastLesson;
    fields["FirstNumber"] = std::to_string(r.m_nFirst);
    fields["LastNumber"] = std::to_string(r.m_nLast);
    return IDOK;
  });
}

#include "core/ui/Wait.h"

#include <wx/sizer.h>

namespace {
#include "core/ui/PleaseWaitGif.inc"
}

CWait::CWait(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Please Wait", wxDefaultPosition, wxDefaultSize, wxCAPTION) {
  m_pPicture = new CPictureEx(this, IDC_PICTURE);
  m_pLine1 = new CWaitLine(this, IDC_LINE1, "", wxDefaultPosition, wxDefaultSize,
                           wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  m_pCancel = new wxButton(this, IDC_CANCEL, "Cancel");
  m_pProgress = new wxGauge(this, IDC_PROGRESS, 100, wxDefaultPosition, wxDefaultSize,
                            wxGA_HORIZONTAL | wxGA_SMOOTH);
  m_pLine2 = new CWaitLine(this, IDC_LINE2, "", wxDefaultPosition, wxDefaultSize,
                           wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  m_pCancel->Hide();
  m_pProgress->Hide();

  // The window keeps its size whichever controls show, as the fixed layout always did.
  // A line longer than the window is wrapped rather than cut: the first line has room
  // for two rows of text, the second (who holds the database, a request's step) for three.
  m_pLine1->SetMinSize(ConvertDialogToPixels(wxSize(172, 2 * kRowHeight)));
  m_pLine2->SetMinSize(ConvertDialogToPixels(wxSize(172, 3 * kRowHeight)));
  m_pCancel->SetMinSize(ConvertDialogToPixels(wxSize(50, 14)));
  m_pProgress->SetMinSize(ConvertDialogToPixels(wxSize(80, 14)));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pPicture, 0, wxALIGN_CENTRE_HORIZONTAL | wxTOP, 8);
  sizer->Add(m_pLine1, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 4);
  sizer->Add(m_pCancel, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 2);
  sizer->Add(m_pProgress, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 2);
  sizer->Add(m_pLine2, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL | wxBOTTOM, 4);
  SetSizer(sizer);

  // A picture that fails to load leaves the control blank; the window works as before.
  if (m_pPicture->Load(kPleaseWaitGif, kPleaseWaitGif_len)) m_pPicture->Draw();
  SetClientSize(ConvertDialogToPixels(wxSize(187, 94 + 3 * kRowHeight)));
  Layout();
  CentreOnScreen();

  Bind(wxEVT_BUTTON, &CWait::OnCancel, this, IDC_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CWait::OnClose, this);
  Bind(wxEVT_PAINT, &CWait::OnPaint, this);
}

CWait::~CWait() { m_pPicture->StopAnimation(); }

wxVisualAttributes CWait::GetDefaultAttributes() const {
  if (!m_bAttributesKnown) {
    m_attributes = wxDialog::GetDefaultAttributes();
    m_bAttributesKnown = true;
  }
  return m_attributes;
}

wxVisualAttributes CWaitLine::GetDefaultAttributes() const {
  if (!m_bKnown) {
    m_attributes = wxGenericStaticText::GetDefaultAttributes();
    m_bKnown = true;
  }
  return m_attributes;
}

// The text broken at blanks into rows that each fit the control's width; a text wrapped
// before at this width gets the rows it got then.
void CWait::SetWrapped(wxGenericStaticText* line, const wxString& text, Wrapped* known) {
  const int width = line->GetClientSize().GetWidth();
  // Bounded: a line that counts (seconds waited, say) brings a new text each time.
  if (known->width != width || known->labels.size() >= 256) {
    known->labels.clear();
    known->width = width;
  }
  const auto found = known->labels.find(text);
  if (found != known->labels.end()) {
    line->SetLabel(found->second);
    line->InvalidateBestSize();
    return;
  }
  line->SetLabel(text);
  line->Wrap(width);
  known->labels.emplace(text, line->GetLabel());
}

void CWait::SetLines(const wxString& first, const wxString& second) {
  // The labels hold the wrapped rows: a line is compared as it was given.
  if (m_strLine1 != first || m_pLine1->GetLabel().empty() != first.empty())
    SetWrapped(m_pLine1, first, &m_wrapped1);
  if (m_strLine2 != second || m_pLine2->GetLabel().empty() != second.empty())
    SetWrapped(m_pLine2, second, &m_wrapped2);
  m_strLine1 = first;
  m_strLine2 = second;
}

void CWait::PaintNow() {
  m_bPaintingNow = true;
  Update();
  m_bPaintingNow = false;
}

void CWait::OnPaint(wxPaintEvent& event) {
  if (!m_bPaintingNow) {
    m_bLoopPainted = true;
    m_lastLoopPaint = std::chrono::steady_clock::now();
  }
  event.Skip();
}

void CWait::OnCancel(wxCommandEvent&) { m_bCancel = 1; }

void CWait::OnClose(wxCloseEvent& event) {
  m_bCancel = 1;
  // The window belongs to the document, which closes it when the operation ends.
  if (event.CanVeto()) event.Veto();
}

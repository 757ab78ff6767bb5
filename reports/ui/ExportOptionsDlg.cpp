/*
 * Asks for the options of a list export, with the caller's field map as both input and output. The
 * constructor fills the controls from the map and binds handlers that write back to it, so the map
 * must outlive the dialog. The date box is stored at each click, the report type only on OK.
 */
#include "reports/ui/ExportOptionsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"

namespace {
constexpr int kHelpButton = 1153;
}

CExportOptionsDlg::CExportOptionsDlg(wxWindow* parent, CParvistoPDoc& doc,
                                     std::map<std::string, std::string>& fields)
    : wxDialog(parent, wxID_ANY, "Export Data to Microsoft Excel"), m_doc(doc), m_fields(fields) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, 1090, wxString::FromUTF8(fields["ViewText"])), 0, wxALL, 10);
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Report type");
  m_pSimple = new wxRadioButton(group->GetStaticBox(), 1087, "Simple", wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP);
  m_pFull = new wxRadioButton(group->GetStaticBox(), 1088, "Full");
  // Simple is the choice at each opening; a ReportType already in the map is not read.
  m_pSimple->SetValue(true);
  group->Add(m_pSimple, 0, wxALL, 4);
  group->Add(m_pFull, 0, wxALL, 4);
  top->Add(group, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
  m_pDateFmt = new wxCheckBox(this, 1426, "Use yy-mm-dd format");
  // The lookup adds a missing field as an empty string, which leaves the box clear.
  m_pDateFmt->SetValue(fields["ExportDateFmt"] == "1");
  top->Add(m_pDateFmt, 0, wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALL, 4);
  buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxALL, 4);
  buttons->Add(new wxButton(this, kHelpButton, "&Help"), 0, wxALL, 4);
  top->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 6);
  SetSizerAndFit(top);

  m_pDateFmt->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    m_fields["ExportDateFmt"] = m_pDateFmt->GetValue() ? "1" : "0";
  });
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { m_doc.Opener().Open(m_fields["HelpURL"]); },
      kHelpButton);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // Cancel does not pass through here, so it leaves ReportType as it came.
        m_fields["ReportType"] = m_pFull->GetValue() ? "1" : "0";
        EndModal(wxID_OK);
      },
      wxID_OK);
}

int CExportOptionsDlg::Run(wxWindow* parent, CParvistoPDoc& doc,
                           std::map<std::string, std::string>& fields) {
  CExportOptionsDlg dlg(parent, doc, fields);
  // Closing the dialog in any way other than OK counts as IDCANCEL.
  return dlg.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

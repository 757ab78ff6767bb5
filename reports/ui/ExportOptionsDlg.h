// The options of the main list's export ("Export Data to Microsoft Excel"): the view being
// exported, Simple or Full, and the yy-mm-dd date form.
#pragma once

#include <map>
#include <string>

#include <wx/dialog.h>

class CParvistoPDoc;
class wxCheckBox;
class wxRadioButton;

class CExportOptionsDlg : public wxDialog {
 public:
  // Fields in: ViewText, ExportDateFmt, HelpURL; out: ReportType, ExportDateFmt (set as
  // the box is clicked, also when the dialog is cancelled).
  CExportOptionsDlg(wxWindow* parent, CParvistoPDoc& doc,
                    std::map<std::string, std::string>& fields);
  static int Run(wxWindow* parent, CParvistoPDoc& doc, std::map<std::string, std::string>& fields);

 private:
  CParvistoPDoc& m_doc;
  std::map<std::string, std::string>& m_fields;
  wxRadioButton* m_pSimple = nullptr;
  wxRadioButton* m_pFull = nullptr;
  wxCheckBox* m_pDateFmt = nullptr;
};

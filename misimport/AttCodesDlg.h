// The attendance-code editor; it writes Attcodes.ini.
#pragma once

class CParvistoPDoc;

class CAttCodesDlg {
 public:
  int DoModal(CParvistoPDoc* pDoc);
};

// The Configure command of the document.
#include "config/ConfigureSheet.h"
#include "core/ParvistoPDoc.h"

void CParvistoPDoc::OnConfigure() {
  CMyPropertySheet2 sheet("Configure Parvisto");
  sheet.DoModal(this);
  if (m_bNewDayRequested) OnForceNewDay();
}

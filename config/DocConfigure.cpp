// The Configure command of the document.
#include "config/ConfigDialogs.h"
#include "core/ParvistoPDoc.h"

void CParvistoPDoc::OnConfigure() {
  CMyPropertySheet2 sheet;
  sheet.DoModal(this);
  if (m_bNewDayRequested) OnForceNewDay();
}

// The document's bindings of the pupil and call dialogs' window-less services.
#include "core/ParvistoPDoc.h"
#include "pupildialogs/BlockedParents.h"
#include "pupildialogs/FilterPage.h"

void CParvistoPDoc::ConnectPupilDialogServices() {
  m_StartupHooks.CountFilters = [this] {
    CFilterClassIDPage page;
    return page.CountFilters(this);
  };
  m_DayServices.LogFilters = [this] {
    CFilterClassIDPage page;
    page.LogFilters(this);
  };
  m_DayServices.GetBlockList = [this] {
    CSelectBlockedParentsDlg dialog(this);
    return dialog.GetBlockList(this);
  };
}

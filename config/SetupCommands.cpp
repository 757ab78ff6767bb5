/*
 * Runs two of the document's commands by building each dialog as a local object and showing it
 * modally before returning.
 */
#include "config/BrowserDialog.h"
#include "config/SetupCommands.h"
#include "config/SetupHelpDialogs.h"
#include "core/ParvistoPDoc.h"
#include "server/ProgramVersion.h"

void OnNewsUpdates(CParvistoPDoc& doc) {
  CBrowserDialog dialog(nullptr);
  dialog.DoModal(&doc, kProgramVersion, doc.m_strAnnouncedVersion, 1);
}

void OnQuickstartGuide(CParvistoPDoc& doc) {
  CToolTipsDlg dialog(&doc);
  dialog.DoModal();
}

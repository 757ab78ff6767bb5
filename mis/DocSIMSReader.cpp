// The document's own SIMS reader, which lives as long as the document.
#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "mis/SIMS.h"
#include "mis/SIMSReconnect.h"
#include "platform/AppPaths.h"
#include "platform/Prompter.h"

void CParvistoPDoc::SIMSDeleter::operator()(CSIMS* sims) const { delete sims; }

CSIMS& CParvistoPDoc::GetSIMS() {
  if (!m_pSIMS) m_pSIMS.reset(new CSIMS(&Prompter()));
  m_pSIMS->SetApplicationId(SIMSAppID);
  m_pSIMS->SetProcessRunner(&ProcessRunner());
  return *m_pSIMS;
}

bool ReconnectToSIMS(CParvistoPDoc& doc, const char* message) {
  if (doc.m_nSIMSReconnect < 3) {
    ++doc.m_nSIMSReconnect;
    doc.UpdateWait("Reattempting to connect to SIMS", true, false, "");
    doc.WriteLog("Re-connecting to SIMS for : " + std::to_string(doc.m_nSIMSReconnect) + " times");
    doc.m_nSIMSLoginHandle =
        doc.GetSIMS().Login(doc.SIMSQLLogin, doc.SIMSQLPassword, pv::GetLocalComputerNameText());
    return true;
  }
  doc.WriteLog("Aborted SIMS re-connection");
  // A command's fetch step stops on it and tells the office once, in its own words.
  if (CFetchStep::Fetching()) return false;
  doc.MessageBox(
      message ? message
              : "Parvisto has lost connection with SIMS, and attempts to reconnect have failed."
                "\n\nPlease close down and restart the Parvisto Application,\nand select "
                ">Settings>Recheck Parent Contacts\n\nSorry for the inconvenience caused. If "
                "this occurs regularly, please report to Parvisto Support-Thank you.",
      "Parvisto", MB_OK);
  return false;
}

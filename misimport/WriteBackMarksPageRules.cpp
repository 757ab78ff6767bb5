#include "misimport/WriteBackMarksPageRules.h"

#include "core/ParvistoPDoc.h"

void CWriteBackMarksPageRules::OnOpen() {
  const CParvistoPDoc& d = *m_pDoc;
  m_NoWriteback = d.NoWriteback;
  m_AllAttendCode = d.AllAttendCode;
  m_nMode = d.WriteBack;
  m_bShowAllAttend = d.InterfaceType == 2;
  // Codes read from the codes file cannot be written into the MIS.
  m_bAllowEnabled = !(d.InterfaceType == 3 || d.InterfaceType == 4 ||
                      (d.ReadINICodes == 1 && d.InterfaceType != 18));
  m_bSIMS7ChecksEnabled = m_nMode != 3;
  m_bSIMS7 = d.InterfaceType == 1 && d.SIMSAttendance7 != 0;
  // Check boxes that stay hidden are not ticked.
  m_bConfirm = m_bSIMS7 && d.WritebackConf != 0;
  m_bFurtherInfo = m_bSIMS7 && d.SIMSFurtherInfo != 0;
  m_bLateMins = m_bSIMS7 && d.SIMSAllowLateMins != 0;
  m_bChanged = false;
}

void CWriteBackMarksPageRules::OnRadio(int mode) {
  m_nMode = mode;
  m_bChanged = true;
}

void CWriteBackMarksPageRules::OnOK() {
  CParvistoPDoc& d = *m_pDoc;
  d.WritebackConf = m_bConfirm ? 1 : 0;
  d.AllAttendCode = m_AllAttendCode;
  d.NoWriteback = m_NoWriteback;
  d.SIMSFurtherInfo = m_bFurtherInfo ? 1 : 0;
  d.SIMSAllowLateMins = m_bLateMins ? 1 : 0;
  d.WriteBack = m_nMode;
  d.SaveSettings(0);
}

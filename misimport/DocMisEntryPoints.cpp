// The thin doors from the call-list roads to the MIS readers: each builds its reader for
// one call. Also binds the start-up and first-run services of the MIS import.
#include "cmis/CMIS.h"
#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "mis/ExportDlg.h"
#include "mis/HelperDispatch.h"
#include "mis/SIMS.h"
#include "platform/Prompter.h"

int CParvistoPDoc::GetTempStudentDataCMIS() {
  CCMIS cmis;
  return cmis.SetupStudentData(this);
}

int CParvistoPDoc::GetAbsentStudentsCMIS(int lates) {
  CCMIS cmis;
  return cmis.SearchAbsences(this, lates);
}

void CParvistoPDoc::GetParentContactDataCMIS(const std::string& recId, const std::string& surname,
                                             const std::string& forename, const std::string& yrReg,
                                             const std::string& yr, const std::string& reg,
                                             const std::string& session, const std::string& mark,
                                             const std::string& /*parentRecId*/, int update,
                                             const std::string& house,
                                             const std::string& language) {
  CCMIS cmis;
  const bool answered =
      UseRepublic != 0
          ? cmis.GetParentContactsFromPupil(recId, surname, forename, yrReg, yr, reg, session, mark,
                                            update, house, this, language)
          : cmis.GetParentContacts(recId, surname, forename, yrReg, yr, reg, session, mark, update,
                                   house, this, language);
  // In a command's fetch step CMIS's answers for the pupil are kept as they came; the
  // pupil is marked as asked, or left out when CMIS could not be read for it.
  CFetchStep::KeepContacts(recId, CFetchStep::Contacts(), !answered,
                           "CMIS did not answer for the contacts of pupil " + recId);
}

void CParvistoPDoc::ConnectMisImportServices() {
  CStartupHooks& h = m_StartupHooks;
  h.CreateAttCodeArray = [this] { return CreateAttCodeArray(); };
  h.FillFilterList = [this](const std::string& column) { FillFilterList(column); };
  h.CountTemp2 = [this] { return CountTemp2(); };
  h.GetCMISSessionTimes = [this] {
    CCMIS cmis;
    cmis.GetSessionTimes(this);
  };
  CDayServices& d = m_DayServices;
  d.LogTemp2Count = [this] { return LogTemp2Count(); };
  d.GetStudentData = [this] { return GetStudentData(); };
  d.GetSEEMISRelationCodes = [this] {
    CExportDlg dlg;
    return dlg.GetSEEMISRelationCodes(this);
  };
  d.GetWSRelationCodes = [this] {
    CExportDlg dlg;
    return dlg.GetWSRelationCodes(this);
  };
  d.GetMISStudentCount = [this] { return GetMISStudentCount(); };
  d.GetRelationshipCodesSIMS7 = [this] { return GetRelationshipCodesSIMS7(); };
  d.SetupLanguageData = [this] { SetupLanguageData(); };
  // The stored relationship codes: CMIS's and the SIMS 7 bridge's share the table.
  d.ReadRelationCodes = [this] {
    CCMIS cmis;
    return cmis.ReadRelationCodes(this);
  };
  d.GetCMISRelationCodes = [this] {
    CCMIS cmis;
    return cmis.GetRelationCodes(this);
  };
  d.GetCMISSetID = [this] {
    CCMIS cmis;
    return cmis.GetSetID(this);
  };
  mis::ConnectHelperReaders(*this);
  // The SIMS 7 start-up has a reader of its own write the helper program's configuration.
  m_fnRunCorvasin = [this](const std::string& simsNetFolder) {
    CSIMS sims(&Prompter());
    sims.SetProcessRunner(&ProcessRunner());
    return sims.RunCorvasin(simsNetFolder);
  };
}

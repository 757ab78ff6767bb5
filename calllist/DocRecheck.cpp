// Reading the parent contacts of listed pupils again from the MIS: the rows that cannot
// be called or were not sent yet (Re-check parent contacts), or one edited pupil.
#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "core/CommandWriteLock.h"
#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "mis/HelperDispatch.h"
#include "mis/HelperFrame.h"
#include "mis/SIMS.h"
#include "misimport/G2Tables.h"
#include "misimport/SimsContacts.h"
#include "platform/AppPaths.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"

namespace {

// The rows a re-check clears and reads again: the school's rows that cannot be called
// or were not sent yet.
const char* const kRecheckRows =
    " WHERE [SchoolID] = ? AND (Left([Status],6) = 'UNABLE' OR [CallID] = 0)";

// A helper-program pupil's contact columns rewritten from its links as staged now.
void WriteRecheckRow(CParvistoPDoc& doc, const std::string* v) {
  const std::string links = doc.GetParentRecIDList(v[0]);
  const size_t comma = links.find(',');
  const std::string first = links.substr(0, comma), second = links.substr(comma + 1);
  doc.WriteLog("Parent contact update for StudentID: " + v[0] + " Parent1ID: " + first +
               " Parent2ID: " + second);
  mis::WriteHelperContactRow(doc, v[0], v[1], v[2], v[3], v[4], v[5], v[6], "", first, second, 1,
                             v[8], "");
}

struct RecheckRow {
  std::string v[10];  // RecID Surname Forename Yr_Reg Yr Reg Session ParRecID House MotherTongue
  bool held = false;  // the row has a contact's name or number now
};

// A CMIS pupil's contact columns read again (in a command's fetch step: only read).
void ReadRecheckRow(CParvistoPDoc& doc, const RecheckRow& r) {
  doc.GetParentContactDataCMIS(r.v[0], r.v[1], r.v[2], r.v[3], r.v[4], r.v[5], r.v[6], "", r.v[7],
                               1, r.v[8], r.v[9]);
}

std::vector<RecheckRow> ReadRecheckRows(CParvistoPDoc& doc) {
  std::vector<RecheckRow> rows;
  OdbcSession* session = doc.GetLocalSession();
  if (session == nullptr) return rows;
  OdbcQuery query;
  if (FAILED(query.Open(*session,
                        std::string("SELECT [RecID],[Surname],[Forename],[Yr_Reg],[Yr],[Reg],"
                                    "[Session],[ParRecID],[House],[MotherTongue],"
                                    "[ContactFirstName],[ContactLastName],[ContactFirstName2],"
                                    "[ContactLastName2],[DayPhone],[Phone2],[Phone3],[Phone4],"
                                    "[Phone5] FROM [CurrentDay]") +
                            kRecheckRows,
                        {OdbcParam::Int(doc.SchID)})))
    return rows;
  for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
    RecheckRow row;
    for (int i = 0; i < 10; ++i) row.v[i] = query.GetText(static_cast<size_t>(i));
    // The validation pass writes a blank for a name that is missing, and "NONE" for a
    // first number that is.
    for (size_t i = 10; i < 19; ++i) {
      const std::string value = query.GetText(i);
      if (value.find_first_not_of(' ') != std::string::npos && value != "NONE") row.held = true;
    }
    rows.push_back(row);
  }
  return rows;
}

// The contact columns of the rows to re-check emptied; of one pupil's only, when `recId`.
HRESULT ClearRecheckContacts(CParvistoPDoc& doc, const std::string* recId) {
  OdbcSession* session = doc.GetLocalSession();
  if (session == nullptr) return E_FAIL;
  std::vector<OdbcParam> params = {OdbcParam::Int(doc.SchID)};
  if (recId != nullptr) params.push_back(OdbcParam::Text(*recId));
  return session->ExecuteSQL(
      std::string("UPDATE [CurrentDay] SET [ContactTitle]=NULL, [ContactFirstName]=NULL, "
                  "[ContactLastName]=NULL, [ContactTitle2]=NULL, [ContactFirstName2]=NULL, "
                  "[ContactLastName2]=NULL, [DayPhone]=NULL, [Phone2]=NULL, [Phone3]=NULL, "
                  "[Phone4]=NULL, [Phone5]=NULL, [Block1]=0, [Block2]=0, [Block3]=0, "
                  "[Block4]=0, [Block5]=0") +
          kRecheckRows + (recId != nullptr ? " AND [RecID] = ?" : ""),
      params);
}

// The pupil's contacts that the staging, as the helper's files gave it now, holds.
std::vector<std::string> StagedContactsFor(CParvistoPDoc& doc, const std::string& recId) {
  std::vector<std::string> staged;
  const std::string links = doc.GetParentRecIDList(recId);
  const size_t comma = links.find(',');
  for (const std::string& id : {links.substr(0, comma), links.substr(comma + 1)})
    if (!id.empty() && id != "0" && mis::ContactExists(&doc, id) > 0) staged.push_back(id);
  return staged;
}

// The rows a helper kind's re-read rewrites, after the staging was read again: a row that
// has contacts and for whose pupil the helper's files now give none, or (Progresso REST)
// give a contact whose numbers the contacts answer leaves out, is kept as it is and named
// (a file that leaves pupils out is not their having no contacts). False, with the
// reason kept for the fetch step to say, when the files gave none of two or more such
// pupils anything: then nothing is changed.
bool KeepRowsTheHelperLeftOut(CParvistoPDoc& doc, std::vector<RecheckRow>* rows) {
  const std::string helper = mis::HelperProgramName(doc, doc.m_nMISKind);
  // Where the numbers come in a file of their own, a contact it holds no record of would
  // be rewritten without them.
  const std::optional<std::set<std::string>> answered = mis::HelperContactsAnswered(doc);
  // By pupil: a pupil listed absent and late has a row for each.
  std::set<std::string> leftOut, came;
  std::vector<RecheckRow> written;
  for (const RecheckRow& r : *rows) {
    const std::vector<std::string> staged = StagedContactsFor(doc, r.v[0]);
    std::string unanswered;
    for (const std::string& id : staged)
      if (answered && answered->count(id) == 0 && unanswered.empty()) unanswered = id;
    if (!staged.empty() && unanswered.empty()) {
      came.insert(r.v[0]);
    } else if (r.held) {
      leftOut.insert(r.v[0]);
      CFetchStep::LeaveOut(
          r.v[0], staged.empty()
                      ? "the files that " + helper + " wrote give no contact for pupil " + r.v[0] +
                            ", who had contacts before"
                      : "Contacts.xml that " + helper + " wrote holds no record of contact " +
                            unanswered + " of pupil " + r.v[0] + ", who had contacts before");
      continue;
    }
    written.push_back(r);
  }
  if (leftOut.size() >= 2 && came.empty()) {
    CFetchStep::NotAnswered(
        helper,
        (answered ? "Contacts.xml that " + helper + " wrote leaves out contacts of each of the "
                  : "the files that " + helper + " wrote give no contact for any of the ") +
            std::to_string(leftOut.size()) + " listed pupils who had contacts before");
    return false;
  }
  *rows = std::move(written);
  return true;
}

}  // namespace

void CParvistoPDoc::ClearContactData() {
  if (GetLocalSession() != nullptr)
    GetCurrentDayTable().m_hr = ClearRecheckContacts(*this, nullptr);
}

void CParvistoPDoc::ResetReadyCallIDs() {
  WriteLog("Reseting Call IDs for Ready calls");
  if (OdbcSession* session = GetLocalSession())
    GetCurrentDayTable().m_hr = session->ExecuteSQL(
        "UPDATE [CurrentDay] SET [CallID] = 0 WHERE Left([Status],6) = 'READY ' AND [SchoolID] = ?",
        {OdbcParam::Int(SchID)});
}

void CParvistoPDoc::OnRecheckParentContacts() {
  ShowWait("Re-checking parent contacts", false, false);
  if (InterfaceType == 1 && SIMSAttendance7 == 0 && m_nSIMSLoginHandle == 0) {
    WriteLog("Sig = 0 SIMS SQL login");
    m_nSIMSLoginHandle =
        GetSIMS().Login(SIMSQLLogin, SIMSQLPassword, pv::GetLocalComputerNameText());
  }
  // The session value is a credential of the SIMS log-in: the log says only whether there is one.
  WriteLog(std::string("Rechecking parent contacts: SIMSConn Sig: ") +
           (m_nSIMSLoginHandle == 0 ? "0" : "(open)"));
  if (InterfaceType == 6) {
    MessageBox(
        "Re-check parent contacts function does not work for this version\nPlease 'Force a new "
        "day' instead\n\n>Settings>Default Settings>Force New Day",
        "Parvisto", MB_OK);
  }
  const bool helperKind = mis::IsHelperKind(m_nMISKind);
  // The fetch step: the MIS helper program runs, and the MIS components are asked, while
  // nothing is locked or cleared, so that other workstations work on meanwhile and a MIS
  // that fails leaves every row as it was.
  CFetchStep fetch;
  if (helperKind) {
    mis::FetchHelperContacts(*this);
    mis::CheckHelperContactFiles(*this);
  }
  if (m_nMISKind == 2) misimport::FetchG2Tables(*this, false);
  // SIMS and CMIS are asked pupil by pupil (a pupil whose contacts do not come keeps its
  // row as it was, and the others are read again); a row another workstation lists
  // meanwhile is left for the next press. The rows' read waits, behind the window, for a
  // database held elsewhere.
  const bool perPupil = m_nMISKind == 0 || m_nMISKind == 1;
  if (perPupil) {
    if (!WaitForDatabase(*this, "Re-check parent contacts", "Re-checking parent contacts")) {
      RefreshViews();
      return;
    }
    CFetchStep::Contacts contacts;
    for (const RecheckRow& r : ReadRecheckRows(*this)) {
      if (m_nMISKind == 0)
        misimport::ReadSimsContacts(*this, r.v[0], &contacts);
      else
        ReadRecheckRow(*this, r);
    }
  }
  if (!fetch.End(*this, "Re-check parent contacts")) {
    RefreshViews();
    return;
  }
  // The write step's transaction: from the clearing of the contacts to the commit after
  // the marks, so that the cleared contacts, the rows read again and their marks are one
  // piece. Another workstation's command waits for it; a failure leaves the rows as they
  // were. What the MIS answered was fetched above: no helper runs and no MIS component is
  // asked inside it.
  CCommandWriteLock lock(*this, "Re-check parent contacts");
  if (!lock.Take("Re-checking parent contacts")) {
    RefreshViews();
    return;
  }
  std::vector<RecheckRow> rows = ReadRecheckRows(*this);
  if (perPupil) {
    // A row listed after the MIS was asked would be asked with the database held, and a
    // pupil whose contacts did not come has nothing to be written: each keeps what it
    // has, and the next press reads it (it is still one to re-check then).
    const size_t all = rows.size();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const RecheckRow& r) {
                                if (CFetchStep::MadeContacts(r.v[0]) != nullptr) return false;
                                if (!CFetchStep::LeftOut(r.v[0]))
                                  WriteLog("Re-check parent contacts: " + r.v[0] + " " + r.v[6] +
                                           " was listed after " +
                                           (m_nMISKind == 0 ? "SIMS" : "CMIS") +
                                           " was asked; it is re-checked at the next press");
                                return true;
                              }),
               rows.end());
    if (InterfaceType != 6 && rows.size() < all)
      for (const RecheckRow& r : rows) ClearRecheckContacts(*this, &r.v[0]);
    else if (InterfaceType != 6)
      ClearContactData();
  } else if (InterfaceType != 6 && !helperKind) {
    ClearContactData();
  }
  OdbcSession* session = GetLocalSession();
  if (m_nMISKind == 2 || helperKind) {
    // The staging data of these kinds are read again before the rows; a table that could
    // not be emptied is not read into again, so no contact is staged twice.
    if (DeleteSEEMISParent() != 0) {
      if (m_nMISKind == 2) {
        WriteLog("Error Truncating SEEMIS Parent table - recheck parent data failed");
        MessageBox(
            "An error has occured whilst rechecking parent data\nPlease try again, otherwise "
            "'Force a new day' instead\n\n>Settings>Default Settings>Force New Day",
            "Parvisto", MB_OK);
      }
    } else if (m_nMISKind == 2) {
      GetParentContactDataG2All();
    } else {
      mis::RereadHelperContacts(*this);
    }
  }
  if (helperKind) {
    // Cleared only once the helper's files were read into the staging and found to give
    // the rows' pupils their contacts.
    if (!KeepRowsTheHelperLeftOut(*this, &rows)) {
      lock.Release();
      fetch.SayNotAnswered(*this, "Re-check parent contacts");
      RefreshViews();
      return;
    }
    for (const RecheckRow& r : rows) ClearRecheckContacts(*this, &r.v[0]);
  }
  {
    std::unique_ptr<OdbcTransaction> transaction;
    if (session != nullptr) transaction = std::make_unique<OdbcTransaction>(*session);
    for (const RecheckRow& r : rows) {
      if (m_nMISKind == 1) {
        ReadRecheckRow(*this, r);
      } else if (m_nMISKind == 0 && SIMSAttendance7 != 0) {
        GetParentDataAndSave(r.v[0], r.v[1], r.v[2], r.v[3], r.v[4], r.v[5], r.v[6], "", r.v[7], 1,
                             r.v[8], "", r.v[9]);
      } else if (m_nMISKind == 0) {
        GetParentContactDataSIMS(r.v[0], r.v[1], r.v[2], r.v[3], r.v[4], r.v[5], r.v[6], "", r.v[7],
                                 1, r.v[8], "");
      } else if (m_nMISKind >= 2 && m_nMISKind <= 4) {
        AddStudentFromSEEMISParent(r.v[0], r.v[1], r.v[2], r.v[3], r.v[4], r.v[5], r.v[6], "",
                                   r.v[7], 1, r.v[8], "");
      } else if (helperKind) {
        WriteRecheckRow(*this, r.v);
      }
    }
    if (transaction) transaction->Commit();
  }
  ValidateData();
  ResetReadyCallIDs();
  if (lock.Commit())
    fetch.SayLeftOut(*this, "Re-check parent contacts",
                     "The other pupils' contacts have been read again.");
  RefreshViews();
  if (IsWaitOpen()) CloseWait();
}

void CParvistoPDoc::RereadPupilContacts(const std::string& recId, const std::string& surname,
                                        const std::string& forename, const std::string& yrReg,
                                        const std::string& yr, const std::string& reg,
                                        const std::string& session, const std::string& mark,
                                        const std::string& parentRecId, const std::string& house,
                                        const std::string& language,
                                        const std::string& homeLanguage) {
  if (InterfaceType == 2) {
    GetParentContactDataCMIS(recId, surname, forename, yrReg, yr, reg, session, mark, parentRecId,
                             1, house, language);
  } else if (InterfaceType == 1 && SIMSAttendance7 == 0) {
    GetParentContactDataSIMS(recId, surname, forename, yrReg, yr, reg, session, mark, parentRecId,
                             1, house, language);
  } else if (InterfaceType == 1) {
    GetParentDataAndSave(recId, surname, forename, yrReg, yr, reg, session, mark, parentRecId, 1,
                         house, language, homeLanguage);
  } else if (InterfaceType == 8 || InterfaceType == 11 || InterfaceType == 12) {
    AddStudentFromSEEMISParent(recId, surname, forename, yrReg, yr, reg, session, mark, parentRecId,
                               1, house, language);
  }
  ValidateData();
  RefreshViews();
}

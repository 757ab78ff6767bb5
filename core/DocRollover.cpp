// The first run of each day: the stored day, the new-day rollover that empties the day
// tables, and the commands that make the next start a first start.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/BackupDlg.h"
#include "core/DatabaseProblem.h"
#include "core/DayClockRule.h"
#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "platform/FileLookup.h"
#include "core/TextHelpers.h"
#include "core/SettingsPaths.h"
#include "core/SharedClock.h"
#include "core/UploadLockRow.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"

namespace {

const char* const kReadOnlyMessage =
    "An error has occurred setting up the database\n\nPlease ensure the file PV_DATA_P.mdb does "
    "not "
    "have a 'Read-only' attribute set";

// This computer's clock and the shared folder's, beside the day `stored`.
DayClockReading ReadDayClock(const CParvistoPDoc& doc, std::time_t now, const std::string& stored) {
  DayClockReading reading;
  reading.computerNow = now;
  reading.storedDay = stored;
  reading.haveFolderClock = ReadSharedFolderClock(doc, reading.folderNow);
  return reading;
}

// A start on a day that this or another workstation has already set up: the pupil
// list is loaded again only when it is missing or short.
int LaterStartOfTheDay(CParvistoPDoc& doc) {
  doc.WriteLog("PV has already been started today");
  const CDayServices& services = doc.m_DayServices;
  const int misCount = services.GetMISStudentCount ? services.GetMISStudentCount() : 0;
  int temp2Count = 0;
  if (services.LogTemp2Count) {
    temp2Count = services.LogTemp2Count();
  } else if (OdbcSession* session = doc.GetLocalSession()) {
    OdbcQuery count;
    if (SUCCEEDED(count.Open(*session, "SELECT COUNT(*) FROM Temp2")) && count.MoveFirst() == S_OK)
      temp2Count = count.GetInt(0);
  }
  if (temp2Count < misCount || temp2Count == 0) {
    if (services.GetStudentData && services.GetStudentData() == 0) return 0;
  }
  if (services.ReadLDetailRewriteINI) services.ReadLDetailRewriteINI();
  return 1;
}

}  // namespace

int CParvistoPDoc::AddDate(const std::string& day) {
  m_CurrentDayTable.m_hr =
      GetLocalSession() ? GetLocalSession()->ExecuteSQL("INSERT INTO [Date] ([Date]) VALUES (?)",
                                                        {OdbcParam::Text(day)})
                        : E_FAIL;
  if (m_CurrentDayTable.m_hr == S_OK) return 0;
  WriteLog("Error adding date");
  return 1;
}

int CParvistoPDoc::DeleteDateTable() {
  if (m_CurrentDayTable.ExecuteSQL("DELETE * FROM [Date]") == S_OK) return 0;
  WriteLog("Error deleting date");
  return 1;
}

int CParvistoPDoc::DeleteTempTable() {
  return m_CurrentDayTable.ExecuteSQL("DELETE * FROM Temp2") == S_OK ? 0 : 1;
}

int CParvistoPDoc::TruncateUpdateCall() {
  m_CurrentDayTable.ExecuteSQL("DELETE * FROM UpdateCall WHERE dateexpected = 'no date provided'");
  return m_CurrentDayTable.ExecuteSQL(
             "DELETE * FROM UpdateCall WHERE DateDiff('d', dateexpected, Now()) > 14") == S_OK
             ? 0
             : 1;
}

int CParvistoPDoc::DeleteCMISRelations() {
  return m_CurrentDayTable.ExecuteSQL("DELETE * FROM CMISRelations") == S_OK ? 0 : 1;
}

int CParvistoPDoc::DeleteCurrentDay() {
  // The rows of today's calls that a workstation has handed to the service without their
  // call identifiers yet stay: their request may still be in flight (a new day forced on
  // the same date), and only these rows keep their pupils from being listed and sent again.
  OdbcSession* session = GetLocalSession();
  m_CurrentDayTable.m_hr =
      session != nullptr ? DeleteCallListButCallsBeingSent(*session, IsoDayOf(pv::GetClock().Now()))
                         : E_FAIL;
  return m_CurrentDayTable.m_hr == S_OK ? 0 : 1;
}

int CParvistoPDoc::DeleteAddresses() {
  return m_CurrentDayTable.ExecuteSQL("DELETE * FROM Address WHERE SchoolID = " +
                                      std::to_string(SchID)) == S_OK
             ? 0
             : 1;
}

int CParvistoPDoc::DeleteSEEMISParent() {
  // The helpers write into the program folder; the file is found there whatever its case.
  // In a command's write step it is the one its fetch step has just had written: it stays.
  const char* contacts = InterfaceType == 16   ? "ParentContacts.xml"
                         : InterfaceType == 17 ? "ScholarPackContacts.xml"
                                               : nullptr;
  if (contacts != nullptr && !CFetchStep::Writing()) {
    const std::string found = pv::FindFileNoCase(m_strProgramFolder, contacts);
    if (!found.empty()) SettingsDeleteFile(found);
  }
  return m_CurrentDayTable.ExecuteSQL("DELETE * FROM SEEMISParent") == S_OK ? 0 : 1;
}

int CParvistoPDoc::DeleteAgents() {
  return m_CurrentDayTable.ExecuteSQL("DELETE * FROM Agents") == S_OK ? 0 : 1;
}
int CParvistoPDoc::DeleteEmails() {
  return m_CurrentDayTable.ExecuteSQL("DELETE * FROM Emails") == S_OK ? 0 : 1;
}
int CParvistoPDoc::DeleteTeachers() {
  return m_CurrentDayTable.ExecuteSQL("DELETE * FROM Teachers") == S_OK ? 0 : 1;
}
int CParvistoPDoc::DeleteTelephones() {
  return m_CurrentDayTable.ExecuteSQL("DELETE * FROM Telephones") == S_OK ? 0 : 1;
}

int CParvistoPDoc::DeletePreviousDayTable(const std::string& schoolId) {
  std::string sql = "DELETE * FROM PreviousDay";
  if (!schoolId.empty()) {
    long long id = 0;
    if (!ParseStrictInteger(schoolId, &id)) {
      WriteLog("DeletePreviousDayTable: school id is not a number: " + schoolId);
      m_CurrentDayTable.m_hr = E_INVALIDARG;
      return 1;
    }
    sql += " WHERE SchoolID = " + std::to_string(id);
  }
  WriteLog(sql);
  return m_CurrentDayTable.ExecuteSQL(sql) == S_OK ? 0 : 1;
}

int CParvistoPDoc::DeleteReportWizard() {
  return m_CurrentDayTable.ExecuteSQL("DELETE * FROM ReportWizard") == S_OK ? 0 : 1;
}

std::string CParvistoPDoc::GetStoredDate() {
  std::string day;
  if (!ReadStoredDay(&day)) MessageBox("Error opening Parvisto local table", "Parvisto", MB_OK);
  return day;
}

bool CParvistoPDoc::ReadStoredDay(std::string* day) {
  day->clear();
  // Read the table again: another workstation may have rolled the day over since the
  // rowset was opened. Should the table ever hold more than one day, the latest counts,
  // so that a day already set up is never rolled over a second time.
  m_DateTable.m_strOrderBy = "[Date] DESC";
  if (GetLocalSession() == nullptr || FAILED(m_DateTable.OpenTable(GetLocalSession(), DSNNAME)))
    return false;
  if (m_DateTable.m_bEOF || m_DateTable.m_status[0] != DBSTATUS_S_OK) return true;
  const DBTIMESTAMP& d = m_DateTable.Date;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", d.year, static_cast<unsigned>(d.month) % 100u,
                static_cast<unsigned>(d.day) % 100u);
  *day = buf;
  return true;
}

int CParvistoPDoc::NewDay() {
  WriteLog("New Day detected");
  const std::time_t now = pv::GetClock().Now();
  const std::string today = IsoDayOf(now);
  OdbcSession* session = GetLocalSession();
  const auto fail = [&](const std::string& what) {
    WriteLog(what);
    if (session != nullptr && !session->LastErrorText().empty())
      WriteLog("\t" + session->LastErrorText());
    if (session != nullptr && session->InTransaction()) session->RollbackTransaction();
    // A full disk, or one that could not be written, is said as what it is; the
    // read-only text stays for every other refusal.
    const OdbcWriteProblem problem =
        session != nullptr ? session->TakeWriteProblem() : OdbcWriteProblem::kNone;
    if (problem == OdbcWriteProblem::kFull || problem == OdbcWriteProblem::kWriteFailed) {
      const std::string text =
          "Parvisto could not set up the new day: " + DiskProblemText(problem) +
          "\n\nYesterday's list is kept as it was. Please make room on that disk (or check "
          "that it can be reached), then start Parvisto again.";
      MessageBox(text, "Parvisto", MB_OK | MB_ICONERROR);
      WriteLog("New Day failed: " + DiskProblemText(problem));
      return 0;
    }
    MessageBox(kReadOnlyMessage, "Parvisto", MB_OK);
    WriteLog(std::string("New Day failed: ") + kReadOnlyMessage);
    return 0;
  };
  if (session == nullptr) return fail("New Day failed: the local database is not open");

  // The day is claimed in the same write transaction as the deletes: the first
  // workstation to take the lock rolls over, any other then finds today stored; and a
  // rollover that does not reach its commit leaves yesterday's day and rows together,
  // so the next start tries again.
  OdbcTransaction transaction(*session, true);
  if (FAILED(transaction.Result())) return fail("Failed to lock the database for the new day");
  std::string stored;
  if (!ReadStoredDay(&stored)) return fail("Failed to read the stored day");
  const DayClockVerdict verdict = JudgeDayClock(ReadDayClock(*this, now, stored));
  if (verdict == DayClockVerdict::kSameDay) {
    transaction.Rollback();
    WriteLog("New day already set up by another workstation");
    return kNewDaySetUpElsewhere;
  }
  if (verdict != DayClockVerdict::kNewDay) {
    transaction.Rollback();
    WriteLog("New day not set up: this computer's date (" + today +
             ") may not move the stored day (" + stored + ")");
    return kDayClockWrong;
  }
  // Only now that this start does roll the day over: whoever held the upload lock
  // yesterday (a workstation that crashed while uploading) holds nothing today. The whole
  // lock is cleared, not only this workstation's, in this transaction, and the calls its
  // holder had marked are held, as one still at work may be in the middle of a request.
  ForceClearDbBusy();
  if (DeleteDateTable() != 0 || AddDate(today) != 0) return fail("Failed to store the new day");
  if (DeleteTempTable() != 0) return fail("Failed to DeleteTempTable()");
  if (DeletePreviousDayTable("") != 0) return fail("Failed to DeletePreviousDayTable()");
  if (m_DayServices.UpdateWait) m_DayServices.UpdateWait("Setting up new day", "");

  if (DeleteCurrentDay() != 0)
    return fail("FAILED TO DELETE CurrentDay data for schoolid: " + m_strSchID);
  WriteLog("CurrentDay table deleted for schoolid: " + m_strSchID);
  if (CDocSettings::UpdateReports == 0) {
    if (TruncateUpdateCall() != 0) return fail("Failed to TruncateUpdateCall()");
    WriteLog("Truncating UpdateCall Table");
  }
  const struct {
    int (CParvistoPDoc::*run)();
    const char* failed;
  } steps[] = {
      {&CParvistoPDoc::DeleteReportWizard, "Failed to DeleteReportWizard()"},
      {&CParvistoPDoc::DeleteSEEMISParent, "Failed to DeleteSEEMISParent()"},
      {&CParvistoPDoc::DeleteAgents, "Failed to DeleteAgents()"},
      {&CParvistoPDoc::DeleteTelephones, "Failed to DeleteTelephones()"},
      {&CParvistoPDoc::DeleteEmails, "Failed to DeleteEmails()"},
      {&CParvistoPDoc::DeleteTeachers, "Failed to DeleteTeachers()"},
      {&CParvistoPDoc::DeleteAddresses, "Failed to DeleteAddresses()"},
  };
  for (const auto& step : steps)
    if ((this->*step.run)() != 0) return fail(step.failed);

  if (FAILED(transaction.Commit()))
    return fail("New Day failed: the changes could not be committed");
  m_nDisplayMode = kModeCurrentDay;
  WriteLog("New Day succeeded");
  return 1;
}

int CParvistoPDoc::FirstTimeRunToday() {
  LogSettings();
  const std::time_t now = pv::GetClock().Now();
  const DayClockReading reading = ReadDayClock(*this, now, GetStoredDate());
  const DayClockVerdict verdict = JudgeDayClock(reading);
  if (verdict == DayClockVerdict::kSameDay) return LaterStartOfTheDay(*this);
  // The school's day never moves back, nor to a day only this computer's clock shows: the
  // start ends with the words, and the stored day and its rows stay whole.
  const auto wrongClock = [this](const DayClockReading& seen, DayClockVerdict said) {
    const std::string words = DayClockWords(said, seen);
    WriteLog("Day not set up: " + words);
    MessageBox(words, "Parvisto", MB_OK | MB_ICONWARNING);
    return kDayClockWrong;
  };
  if (verdict != DayClockVerdict::kNewDay) return wrongClock(reading, verdict);

  // The backup is made of yesterday's rows, before the rollover empties them.
  CBackupDlg backup;
  backup.CompactDatabase(this);

  const int rolledOver = NewDay();
  if (rolledOver == kDayClockWrong) {
    std::string stored;
    ReadStoredDay(&stored);
    const DayClockReading seen = ReadDayClock(*this, now, stored);
    return wrongClock(seen, JudgeDayClock(seen) == DayClockVerdict::kAhead
                                ? DayClockVerdict::kAhead
                                : DayClockVerdict::kBehind);
  }
  if (rolledOver == kNewDaySetUpElsewhere) return LaterStartOfTheDay(*this);
  // Yesterday is still stored with its rows: the day's work would be written under
  // yesterday and deleted by the next start's rollover, so the start ends here (the
  // message has been shown) and the next start tries the rollover again.
  if (rolledOver != 1) return 0;

  int relationResult = 0;
  const int month = pv::LocalTime(now).tm_mon + 1;
  if (InterfaceType == 1 && SIMSAttendance7 == 1) {
    const int stored = m_DayServices.ReadRelationCodes ? m_DayServices.ReadRelationCodes() : 0;
    if (stored <= 2 && m_DayServices.GetRelationshipCodesSIMS7)
      m_DayServices.GetRelationshipCodesSIMS7();
  } else if (m_nMISKind == 1) {
    const int stored = m_DayServices.ReadRelationCodes ? m_DayServices.ReadRelationCodes() : 0;
    if (stored == 0 && m_DayServices.GetCMISRelationCodes) m_DayServices.GetCMISRelationCodes();
    if (month == 9 && m_DayServices.GetCMISSetID) {
      const std::string newId = m_DayServices.GetCMISSetID();
      if (!newId.empty() && newId != SetID) {
        const int answer = MessageBox("Within Parvisto your current set ID is : " + SetID +
                                          "\nPress 'Yes' to change this to : " + newId +
                                          " which is the latest detected within CMIS",
                                      "Parvisto", MB_YESNO | MB_ICONQUESTION);
        if (answer == IDYES) {
          WriteLog("Set ID changed to : " + newId);
          SetID = newId;
          WriteCentralSettings();
        } else {
          WriteLog("Set ID left as : " + SetID);
        }
      }
    }
  } else if (InterfaceType == 8) {
    if (m_DayServices.GetSEEMISRelationCodes)
      relationResult = m_DayServices.GetSEEMISRelationCodes();
  } else if (InterfaceType == 11) {
    if (m_DayServices.GetWSRelationCodes) relationResult = m_DayServices.GetWSRelationCodes();
  } else if (InterfaceType == 18 || m_nMISKind == 8 || m_nMISKind == 9) {
    if (m_DayServices.DeleteHelperXmlFiles) m_DayServices.DeleteHelperXmlFiles(m_nMISKind);
  }

  WriteLog("Filters:");
  if (m_DayServices.LogFilters) m_DayServices.LogFilters();

  CheckTemp2Table();
  CheckDBBusyTable();

  if (m_DayServices.UpdateWait) m_DayServices.UpdateWait("Searching for student data", "");
  // A report without usable relationship codes holds no usable pupils either (the reader
  // has said so): the start ends, and the next start of the day reads the report again.
  if (relationResult < 0) {
    WriteLog("Student data could not be loaded from the MIS (interface type " +
             std::to_string(InterfaceType) + ")");
    return 0;
  }
  if (m_DayServices.GetStudentData && m_DayServices.GetStudentData() == 0) return 0;

  if (m_DayServices.GetLastUsedReport) m_DayServices.GetLastUsedReport();
  if (m_DayServices.GetBlockList) m_DayServices.GetBlockList();

  if (InterfaceType == 6) {
    WriteLog("Current timezone set = " + std::to_string(Timezone));
    int timezone = 0;
    if (m_DayServices.GetSchoolDetails && m_DayServices.GetSchoolDetails(&timezone)) {
      Timezone = timezone;
      WriteLog("Timezone set on server = " + std::to_string(Timezone));
      SaveSettings(0);
    }
  }
  if (Language == 1) {
    if (m_DayServices.SetupLanguageData) m_DayServices.SetupLanguageData();
    if (m_DayServices.GetMotherTongue) m_DayServices.GetMotherTongue();
  }
  if (m_DayServices.ReadLDetailRewriteINI) m_DayServices.ReadLDetailRewriteINI();
  return 1;
}

void CParvistoPDoc::OnForceNewDay() {
  const int sent = m_DayServices.CountSentCalls ? m_DayServices.CountSentCalls() : 0;
  if (sent > 0) {
    const int answer = MessageBox(
        "WARNING: Calls have been sent from your school today. \nForcing a new day will affect all "
        "users of "
        "Parvisto in school,\nwill not stop your calls, and they will disappear from your 'Current "
        "Day'\n\nTo "
        "view them use the 'Report Wizard'\n\nAre you sure you want to Force a New Day?",
        "Force New Day", MB_YESNO | MB_ICONWARNING);
    if (answer != IDYES) {
      WriteLog("Force new day selected, but user cancelled due to calls in progress");
      return;
    }
    WriteLog("Force new day selected - calls in progress warning given");
  }
  if (DeleteDateTable() != 0) {
    WriteLog("DB error in Force New Day");
    MessageBox(
        "WARNING:\n\nParvisto was unable to Force New Day\n\nPlease refer to your System "
        "Administrator\nPlease "
        "refer to Parvisto Knowledgebase entry",
        "Parvisto", MB_OK);
  }
  MessageBox("Ok - program will now shutdown\nPlease restart the application to continue",
             "Parvisto", MB_OK | MB_ICONINFORMATION);
  OnCloseDocument();
}

int CParvistoPDoc::DeleteSettingsFiles() {
  const int answer = MessageBox(
      "Are you sure you want to delete Parvistos Settings.INI file?\nSome local settings will be "
      "lost and next "
      "time Parvisto is run you will be at the 'Initial install' stage",
      "Parvisto", MB_YESNO);
  if (answer != IDYES) {
    MessageBox("Settings file not deleted", "Parvisto", MB_OK);
    return 2;
  }
  const std::string folder = SettingsParentFolder(GetLocalSettingsPath());
  const bool deleted = SettingsDeleteFile(GetLocalSettingsPath());
  SettingsDeleteFile(SettingsJoin(folder, "PVSettings.INI"));
  MessageBox(deleted ? "Settings file deleted"
                     : "Settings file could not be deleted\nPlease delete manually : "
                       "x:\\Parvisto\\PVSettings.INI",
             "Parvisto", MB_OK);
  OnForceNewDay();
  return 2;
}

// The SIMS reader: the document holds one for its whole life; others are built for one
// question. It reaches SIMS through the SIMS .net objects or the SIMS 7 bridge (the
// components of mis/MisComponents.h), never calls the document and writes no table;
// failures end in each call's failure result, after the messages the reader shows.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "mis/MisComponents.h"

namespace pv {
class IPrompter;
class IProcessRunner;
}  // namespace pv

class CSIMS {
 public:
  // Messages go to the prompter; without one they are not shown.
  explicit CSIMS(pv::IPrompter* prompter = nullptr);
  ~CSIMS();
  CSIMS(const CSIMS&) = delete;
  CSIMS& operator=(const CSIMS&) = delete;
  void SetPrompter(pv::IPrompter* prompter) { m_pPrompter = prompter; }
  // The program's identifier that the SIMS .net log-in passes.
  void SetApplicationId(const std::string& id) { m_strApplicationId = id; }
  // How RunCorvasin starts its program (nullptr: a process runner of its own) and the
  // longest it waits for it.
  void SetProcessRunner(pv::IProcessRunner* runner) { m_pProcessRunner = runner; }
  int m_nCorvasinWaitMs = 5 * 60 * 1000;
  // The failure of the last component call (empty when it worked), for callers that
  // report a failure the reader itself passes over.
  const MisFailure& LastFailure() const { return m_lastFailure; }

  // ---- SIMS .net route ----
  // The session value (0: no session).
  long Login(const std::string& userName, const std::string& password,
             const std::string& computerName);
  // Logs the document's reader out of SIMS and releases the login object.
  void Logout(long loginHandle);
  // 1 when the pupil recordset of today was obtained, else 0. In a command, the answer
  // its fetch step had to the same question is given again; its write step never asks.
  int GetStudentRecordset(long session);
  // True when the pupil recordset obtained has no row.
  bool NoStudentRows() const { return !m_pStudents || m_pStudents->IsEOF(); }
  // Counts the pupil rows and goes back to the first; on a failure the rows counted so far.
  int CountStudentRows();
  // Non-zero when the walk is over: at the end, or the move failed (LastFailure() then
  // holds the move's failure).
  int NextStudentRow();
  std::string GetStudentPersonID();
  std::string GetStudentForename();
  std::string GetStudentSurname();
  std::string GetStudentYearGroup();
  std::string GetStudentRegGroup();
  std::string GetStudentHouse();
  std::string GetStudentAMMark();
  std::string GetStudentPMMark();
  std::string GetStudentRollMode();
  std::string GetStudentDateOfLeaving();
  std::string GetStudentAdmissionNumber();
  // 1 when the pupil's contact recordset was obtained, else 0.
  int GetParentalContacts(long personId, long session);
  int NextContactRow();
  std::string GetContactPersonID();
  std::string GetContactParentalResponsibility();
  std::string GetContactPriority();
  std::string GetContactRelationCode();
  std::string GetContactTitle();
  std::string GetContactForename();
  std::string GetContactSurname();
  std::string GetContactWorkEmail();
  std::string GetContactHomeEmail();
  // The reply XML, or none when the request failed. A person id that is not all digits
  // is never sent (no reply, LastFailure() set).
  std::optional<std::string> GetTelephoneNumbers(const std::string& personId, long session);
  std::optional<std::string> GetAttendanceCodes(long session);
  // Non-zero when SIMS accepted the first character of the mark for the day (local date).
  int WriteSessionMark(long personId, std::time_t day, const std::string& sessionName,
                       const std::string& mark, long session);
  std::string StripLeading(const std::string& reference, std::string text) const;

  // ---- SIMS 7 bridge route: each call makes a bridge of its own ----
  // "0" when the log-in worked, else the reason.
  std::string LoginToSIMS7(const std::string& userName, const std::string& password);
  std::optional<TextTable> GetAttendanceCodes7();
  std::optional<TextTable> GetParentData7(long personId, long contactChoice);
  std::optional<TextList> GetParentAddress7(long personId);
  // Dates are local calendar days; 0 stands for no date.
  int WriteSessionMark7(const std::string& personId, const std::string& sessionName,
                        const std::string& mark, int fromYear, int fromMonth, int fromDay,
                        int toYear, int toMonth, int toDay, const std::string& comment,
                        long minutesLate);
  std::optional<TextTable> GetSessionMarks7(std::time_t from, std::time_t to,
                                            const std::string& groupType,
                                            const std::string& groupId);
  // The pupil document, or an error text; empty on a failure.
  std::string GetStudentsXml7();
  long GetStudentCount7();
  std::optional<TextTable> GetRelationshipCodes7();
  std::optional<TextList> GetStudentHomeLanguage7(long personId);
  std::optional<TextTable> GetLessonMarks7(std::time_t from, std::time_t to,
                                           const std::string& groupType, const std::string& groupId,
                                           long lesson);
  std::optional<TextList> GetLessonMonitorSettings7();
  int WriteLessonMark7(const std::string& personId, const std::string& mark, int fromYear,
                       int fromMonth, int fromDay, int toYear, int toMonth, int toDay,
                       const std::string& comment, long minutesLate, long firstLesson,
                       long secondLesson);
  // The version of the SIMS 7 bridge, or "ERROR" when it cannot be created or asked.
  std::string GetHelperVersion7();

  // Runs the configuration writer of the SIMS helper program from the SIMS .net folder
  // and waits for it, at most m_nCorvasinWaitMs; 1 when it could be started.
  int RunCorvasin(const std::string& simsNetFolder);

 private:
  void Show(const std::string& text);
  int NextRow(IAdoRecordset* recordset);
  std::string ReadColumn(IAdoRecordset* recordset, const std::string& column,
                         const std::string& failureValue);
  // A bridge for one call; nullptr (with the failure kept) when it cannot be created.
  std::unique_ptr<ISims7Bridge> CreateBridge();

  pv::IPrompter* m_pPrompter = nullptr;
  pv::IProcessRunner* m_pProcessRunner = nullptr;
  std::string m_strApplicationId;
  std::unique_ptr<ISimsLogin> m_pLogin;
  std::unique_ptr<IAdoRecordset> m_pStudents;
  // The pupils walked again in a command's write step meet the move that failed in its
  // fetch step at the same row.
  int m_nStudentMoves = 0;
  int m_nFailedStudentMove = -1;
  MisFailure m_failedStudentMove;
  std::unique_ptr<IAdoRecordset> m_pContacts;
  MisFailure m_lastFailure;
};

// Trims the reference; when the text is longer, cuts as many characters from its end.
std::string StripTrailing(std::string text, const std::string& reference);
// Trims the reference; when the text is longer, deletes as many characters from its
// start, and a one-character reference is also removed wherever it occurs in the text.
std::string StripLeading(const std::string& reference, std::string text);
// Non-zero when the folder holds no "Connect.INI" (any case).
int IsConnectIniMissing(const std::string& folder);

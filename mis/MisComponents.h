// The COM components of the MIS that the program calls: the SIMS .net objects, the SIMS 7
// bridge (PV_SIMSDOTNET.dll) and the Integris G2 link (PV_G2Link.dll). Each component is
// an abstract interface with the calls the program makes, in the order it passes their
// arguments; this platform has no COM, so the program uses stand-ins that serve a
// fixture school, and tests set their own.
//
// Every call but the version questions returns a MisFailure: empty when the call worked,
// else the COM error or other failure that it raised. Results that the component may
// leave out ("no array", "no text") are std::optional.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mis/MisResults.h"

// An ADO recordset as the SIMS .net objects return it: a cursor over rows whose columns
// are read by name. A null value reads as std::nullopt.
class IAdoRecordset {
 public:
  virtual ~IAdoRecordset() = default;
  virtual MisFailure MoveFirst() = 0;
  virtual MisFailure MoveNext() = 0;
  virtual bool IsEOF() const = 0;
  // The named column of the current row; a failure when there is no current row or no
  // such column.
  virtual MisFailure GetValue(const std::string& column, std::optional<std::string>* value) = 0;
};

// CESCoupeUI.TPCoupeLogin.
class ISimsLogin {
 public:
  virtual ~ISimsLogin() = default;
  // Own method 1: writes the session value (0: none).
  virtual MisFailure Login(const std::string& applicationId, const std::string& atw,
                           const std::string& w, const std::string& computerName,
                           const std::string& userName, const std::string& password,
                           long* session) = 0;
  // Own method 2.
  virtual MisFailure Logout(long session) = 0;
};

// CESThirdParty.RboStudent.
class ISimsStudentReader {
 public:
  virtual ~ISimsStudentReader() = default;
  // Own method 4: the school's pupils on the day (local midnight, seconds since 1970),
  // with their marks of that day ("studAM", "studPM").
  virtual MisFailure GetStudents(long session, long long day,
                                 std::unique_ptr<IAdoRecordset>* students) = 0;
  // Own method 5: one pupil's contacts.
  virtual MisFailure GetContacts(long session, long personId,
                                 std::unique_ptr<IAdoRecordset>* contacts) = 0;
};

// CESThirdParty.RboAttendance and CESThirdParty.RboPerson: an XML request and its reply
// (own methods 8 and 12).
class ISimsXmlReader {
 public:
  virtual ~ISimsXmlReader() = default;
  virtual MisFailure XmlRequest(long session, const std::string& request,
                                std::optional<std::string>* reply) = 0;
};

// CESThirdParty.WboStudent, dispatch id 0x60030002: one session mark of one day.
class ISimsStudentWriter {
 public:
  virtual ~ISimsStudentWriter() = default;
  virtual MisFailure WriteSessionMark(long session, long personId, int year, int month, int day,
                                      const std::string& sessionName, unsigned char mark,
                                      bool* accepted) = 0;
};

// The SIMS 7 bridge, one method per dispatch id. Dates go as year, month, day (0, 0, 0:
// not set).
class ISims7Bridge {
 public:
  virtual ~ISims7Bridge() = default;
  // 34: the bridge's version text; false when the call fails.
  virtual bool GetHelperVersion(std::string* version) = 0;
  // 1 TP7_LoginToSIMS: a list of at least four texts; the third reports a problem.
  virtual MisFailure LoginToSIMS(const std::string& userName, const std::string& password,
                                 std::optional<TextList>* answer) {
    return Unsupported();
  }
  // 3 TP7_getAttCodeArray: one row per code (code, description).
  virtual MisFailure GetAttCodeArray(std::optional<TextTable>* codes) { return Unsupported(); }
  // 4 TP7_GetParentData: one row per contact, 15 fields.
  virtual MisFailure GetParentData(long personId, long contactChoice,
                                   std::optional<TextTable>* contacts) {
    return Unsupported();
  }
  // 5 TP7_getParentAddressSingle: element 0 the salutation, element 9 the address.
  virtual MisFailure GetParentAddressSingle(long personId, std::optional<TextList>* address) {
    return Unsupported();
  }
  // 7: a session mark ("AM", "PM" or "ALL") over a range of days.
  virtual MisFailure WriteSessionMark(const std::string& personId, const std::string& session,
                                      const std::string& mark, int fromYear, int fromMonth,
                                      int fromDay, int toYear, int toMonth, int toDay,
                                      const std::string& comment, long minutesLate, bool* written) {
    return Unsupported();
  }
  // 8 TP7_getSessionMarks: one row per mark (mark, -, "AM"/"PM", person id, comment, -,
  // minutes late, -, -).
  virtual MisFailure GetSessionMarks(int fromYear, int fromMonth, int fromDay, int toYear,
                                     int toMonth, int toDay, const std::string& groupType,
                                     const std::string& groupId, std::optional<TextTable>* marks) {
    return Unsupported();
  }
  // 9 TP7_getXMLstudents: the pupil XML document, or an error text.
  virtual MisFailure GetXmlStudents(std::string* text) { return Unsupported(); }
  // 26 TP7_getStudentsCount.
  virtual MisFailure GetStudentsCount(long* count) { return Unsupported(); }
  // 28: one row per relationship (code, description, SIMS identifier).
  virtual MisFailure GetRelationshipCodes(std::optional<TextTable>* codes) { return Unsupported(); }
  // 29 TP7_getStudentHomeLanguage: (person id, language name, language code).
  virtual MisFailure GetStudentHomeLanguage(long personId, std::optional<TextList>* language) {
    return Unsupported();
  }
  // 31 TP7_getLessonMarks: one row per mark (person id, mark, lesson, -, comment, minutes
  // late, teacher, room).
  virtual MisFailure GetLessonMarks(int fromYear, int fromMonth, int fromDay, int toYear,
                                    int toMonth, int toDay, const std::string& groupType,
                                    const std::string& groupId, long lesson,
                                    std::optional<TextTable>* marks) {
    return Unsupported();
  }
  // 32: the eight Lesson Monitor settings.
  virtual MisFailure GetLessonMonitorSettings(std::optional<TextList>* settings) {
    return Unsupported();
  }
  // 33: a lesson mark over a range of days and lessons.
  virtual MisFailure WriteLessonMark(int fromYear, int fromMonth, int fromDay, int toYear,
                                     int toMonth, int toDay, const std::string& personId,
                                     long firstLesson, long secondLesson, const std::string& mark,
                                     const std::string& comment, long minutesLate, bool* written) {
    return Unsupported();
  }

 protected:
  static MisFailure Unsupported() {
    return MisFailure::Com(static_cast<HRESULT>(0x80020003L), "Member not found.", "PV_SIMSDOTNET",
                           "Member not found.");
  }
};

// The argument block of every G2 link operation, from the settings.
struct G2Arguments {
  std::string address;   // G2Url
  std::string scope;     // G2Sc
  std::string user;      // G2Un
  std::string password;  // G2Pw
  long contactRule = 0;  // ParResp
  std::string proxy;     // host:port of a manual proxy, else empty
  std::string proxyUser;
  std::string proxyPassword;
  long timeout = 20;  // seconds
};

// The Integris G2 link, one method per dispatch id; every result a table of texts whose
// rows may instead report an error in column 0 with the detail in column 1.
class IG2Link {
 public:
  virtual ~IG2Link() = default;
  // 8: the link's version text; false when the call fails.
  virtual bool GetVersion(std::string* version) = 0;
  // 1: attendance codes (code, description).
  virtual MisFailure GetAttendanceCodes(const G2Arguments& args, std::optional<TextTable>* codes) {
    return Unsupported();
  }
  // 2: the pupil table (22 columns); mode "FULL".
  virtual MisFailure GetPupils(const G2Arguments& args, const std::string& mode,
                               std::optional<TextTable>* pupils) {
    return Unsupported();
  }
  // 3: the parents' home addresses of all pupils: pupil id, error detail, (unused), the
  // address lines in columns 3 to 9; mode "FULL".
  virtual MisFailure GetParentAddresses(const G2Arguments& args, const std::string& mode,
                                        std::optional<TextTable>* addresses) {
    return Unsupported();
  }
  // 4: the parent-contact table (26 columns); mode "FULL", contact rule from the block.
  virtual MisFailure GetParentContacts(const G2Arguments& args, const std::string& mode,
                                       std::optional<TextTable>* contacts) {
    return Unsupported();
  }
  // 7: absences of a code list (codes separated by ":") between two "%d/%m/%Y" dates
  // (half-day, code, date, forename, surname, pupil id).
  virtual MisFailure GetAbsences(const G2Arguments& args, const std::string& codes,
                                 const std::string& fromDate, const std::string& toDate,
                                 std::optional<TextTable>* absences) {
    return Unsupported();
  }

 protected:
  static MisFailure Unsupported() {
    return MisFailure::Com(static_cast<HRESULT>(0x80020003L), "Member not found.", "PV_G2Link",
                           "Member not found.");
  }
};

// Creates the components by their COM classes; nullptr when a component cannot be created
// (not installed or not registered).
class IMisComponents {
 public:
  virtual ~IMisComponents() = default;
  virtual std::unique_ptr<ISims7Bridge> CreateSims7Bridge() = 0;
  virtual std::unique_ptr<IG2Link> CreateG2Link() = 0;
  virtual std::unique_ptr<ISimsLogin> CreateSimsLogin() { return nullptr; }
  virtual std::unique_ptr<ISimsStudentReader> CreateSimsStudentReader() { return nullptr; }
  virtual std::unique_ptr<ISimsXmlReader> CreateSimsAttendanceReader() { return nullptr; }
  virtual std::unique_ptr<ISimsXmlReader> CreateSimsPersonReader() { return nullptr; }
  virtual std::unique_ptr<ISimsStudentWriter> CreateSimsStudentWriter() { return nullptr; }
};

// Fixed answers: the versions the program requires unless a test sets others. An
// unavailable component cannot be created; a failing one is created but its call fails.
class CMisComponentsStandIn : public IMisComponents {
 public:
  struct Component {
    bool available = true;
    bool callFails = false;
    std::string version;
  };
  Component sims7Bridge{true, false, "1.51"};
  Component g2Link{true, false, "1.03"};

  std::unique_ptr<ISims7Bridge> CreateSims7Bridge() override;
  std::unique_ptr<IG2Link> CreateG2Link() override;
};

namespace pv {
// The components the program uses: the one set by SetMisComponents, else the one the
// registered factory made for the fixture named by SetMisFixture, else a process-wide
// stand-in with the required versions.
IMisComponents& MisComponents();
// Tests and the program set the components; nullptr goes back to the default. The caller
// keeps ownership.
void SetMisComponents(IMisComponents* components);
// The program registers how a fixture school becomes components (the stand-ins live
// outside the subsystem libraries); the settings name the fixture file.
using MisComponentsFactory = std::unique_ptr<IMisComponents> (*)(const std::string& fixturePath);
void SetMisComponentsFactory(MisComponentsFactory factory);
void SetMisFixture(const std::string& fixturePath);
}  // namespace pv

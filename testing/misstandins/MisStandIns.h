// Stand-ins for the MIS components: every component serves the fixture school in its own
// shape (recordsets of the SIMS .net objects, the SIMS 7 pupil document and arrays, the
// G2 link's tables), records each call with its arguments, and raises the fixture's or
// the test's faults on demand.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mis/MisComponents.h"
#include "testing/fixtureschool/FixtureSchool.h"

namespace standin {

// One call as a component received it: "component.method" and its arguments as texts.
struct Call {
  std::string name;
  std::vector<std::string> args;
};

// A mark a write-back call handed to a component.
struct WrittenMark {
  std::string component;  // "sims" or "sims7"
  std::string personId, session, mark, from, to, comment, minutesLate, lessons;
};

struct State {
  fixture::School school;
  std::vector<fixture::Fault> faults;
  std::vector<Call> calls;
  std::vector<WrittenMark> written;
  // Components that cannot be created: "sims", "sims7", "g2".
  std::vector<std::string> unavailable;
  std::string bridgeVersion = "1.51";
  std::string g2Version = "1.03";
  // The day "today" marks fall on, "yyyy-mm-dd"; empty: the local date of the clock.
  std::string today;
  long nextSession = 4100;
  // Tables a test sets in place of what the school gives, by call ("sims7.GetParentData",
  // "sims7.GetSessionMarks", "sims7.GetLessonMarks", "g2.GetAbsences"); the bridge answers
  // an empty table with no array.
  std::map<std::string, TextTable> scripted;
  // Where the program's stand-ins keep the marks written to them, a line each (the
  // day's tests read it once the program has ended); empty: nowhere.
  std::string markFile;

  // The first fault that still applies to the call, used up by one; nullptr when none.
  std::optional<fixture::Fault> TakeFault(const std::string& call);
  void Record(const std::string& name, std::vector<std::string> args);
  // A mark the MIS took: kept, and added to the mark file.
  void Keep(WrittenMark mark);
  std::string Today() const;
  // The calls of that name, in order.
  std::vector<Call> CallsOf(const std::string& name) const;
  // The table the call answers with: the scripted one, else the school's.
  TextTable Answer(const std::string& call, TextTable school) const;
};

class CFixtureMisComponents : public IMisComponents {
 public:
  CFixtureMisComponents();
  explicit CFixtureMisComponents(fixture::School school);
  // The fixture read from a file; a file that cannot be read gives an empty school and
  // the reason in LoadError().
  static std::unique_ptr<CFixtureMisComponents> FromFile(const std::string& path);
  const std::string& LoadError() const { return m_loadError; }

  State& state() { return *m_state; }
  const std::vector<Call>& Calls() const { return m_state->calls; }
  // A fault for the named call, `count` times (-1 always).
  void Fail(const std::string& call, const std::string& action, int count = -1);
  void FailCom(const std::string& call, long code, const std::string& message,
               const std::string& source, const std::string& description, int count = -1);
  void ErrorRow(const std::string& call, std::vector<std::string> row, int count = -1);

  std::unique_ptr<ISims7Bridge> CreateSims7Bridge() override;
  std::unique_ptr<IG2Link> CreateG2Link() override;
  std::unique_ptr<ISimsLogin> CreateSimsLogin() override;
  std::unique_ptr<ISimsStudentReader> CreateSimsStudentReader() override;
  std::unique_ptr<ISimsXmlReader> CreateSimsAttendanceReader() override;
  std::unique_ptr<ISimsXmlReader> CreateSimsPersonReader() override;
  std::unique_ptr<ISimsStudentWriter> CreateSimsStudentWriter() override;

 private:
  bool Available(const std::string& component) const;
  std::shared_ptr<State> m_state;
  std::string m_loadError;
};

// A recordset over a table held in memory; null values are std::nullopt.
class CTableRecordset : public IAdoRecordset {
 public:
  CTableRecordset(std::vector<std::string> columns,
                  std::vector<std::vector<std::optional<std::string>>> rows)
      : m_columns(std::move(columns)), m_rows(std::move(rows)) {}
  MisFailure MoveFirst() override;
  MisFailure MoveNext() override;
  bool IsEOF() const override { return m_pos >= m_rows.size(); }
  MisFailure GetValue(const std::string& column, std::optional<std::string>* value) override;

 private:
  std::vector<std::string> m_columns;
  std::vector<std::vector<std::optional<std::string>>> m_rows;
  size_t m_pos = 0;
};

// The shapes each stand-in derives from the school (MisStandInShapes.cpp).
std::unique_ptr<IAdoRecordset> SimsPupilRecordset(const fixture::School& school,
                                                  const std::string& day);
std::unique_ptr<IAdoRecordset> SimsContactRecordset(const fixture::School& school,
                                                    const std::string& pupilId);
std::string SimsTelephoneReply(const fixture::School& school, const std::string& request);
std::string SimsAttendanceCodesReply(const fixture::School& school);
std::string Sims7StudentsXml(const fixture::School& school);
TextTable Sims7ParentData(const fixture::School& school, const std::string& pupilId);
TextTable Sims7SessionMarks(const fixture::School& school, const std::string& day,
                            const std::string& groupType, const std::string& groupId);
TextTable Sims7LessonMarks(const fixture::School& school, const std::string& day,
                           const std::string& groupType, const std::string& groupId, long lesson);
TextTable G2PupilTable(const fixture::School& school);
TextTable G2ContactTable(const fixture::School& school);
TextTable G2AbsenceTable(const fixture::School& school, const std::string& codes,
                         const std::string& day);

// For the program: the stand-ins of the fixture file the settings name.
std::unique_ptr<IMisComponents> MakeFixtureComponents(const std::string& path);

}  // namespace standin

// The COM components of the MIS that the program asks for their versions: the SIMS 7
// bridge (PV_SIMSDOTNET.dll) and the Integris G2 link (PV_G2Link.dll). Each component is
// an abstract interface; this platform has no COM, so the program uses stand-ins that
// serve fixed answers, and tests set their own answers.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ISims7Bridge {
 public:
  virtual ~ISims7Bridge() = default;
  // The bridge's version text (its method with dispatch identifier 34); false when the
  // call fails.
  virtual bool GetHelperVersion(std::string* version) = 0;

  // Tables of texts, the first index the row.
  using Table = std::vector<std::vector<std::string>>;
  struct Date {
    int year = 0, month = 0, day = 0;
  };
  // A pupil's session marks (columns: mark, person id, session, ...) and lesson marks
  // (columns: person id, mark, lesson, ...) of a span of days; false when SIMS has none.
  virtual bool GetSessionMarks7(Date first, Date last, const std::string& scope,
                                const std::string& pupilId, Table* marks) {
    return false;
  }
  virtual bool GetLessonMarks7(Date first, Date last, const std::string& scope,
                               const std::string& pupilId, int lesson, Table* marks) {
    return false;
  }
  // Writes a session mark ("AM", "PM" or "ALL") or a lesson mark over a span of days; true
  // when SIMS took it.
  virtual bool WriteSessionMark7(const std::string& pupilId, const std::string& session,
                                 const std::string& mark, Date first, Date last,
                                 const std::string& comment, int minsLate) {
    return false;
  }
  virtual bool WriteLessonMark7(const std::string& pupilId, const std::string& mark, Date first,
                                Date last, const std::string& comment, int minsLate,
                                int firstLesson, int lastLesson) {
    return false;
  }
};

class IG2Link {
 public:
  virtual ~IG2Link() = default;
  // The link's version text (its method with dispatch identifier 8); false when the call
  // fails.
  virtual bool GetVersion(std::string* version) = 0;
};

// Creates the components by their COM classes; nullptr when a component cannot be created
// (not installed or not registered).
class IMisComponents {
 public:
  virtual ~IMisComponents() = default;
  virtual std::unique_ptr<ISims7Bridge> CreateSims7Bridge() = 0;
  virtual std::unique_ptr<IG2Link> CreateG2Link() = 0;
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
  // The bridge's marks and its answer to writes; every write is recorded as one line:
  // "session|mark|first day|last day|comment|minutes" (lessons: "LESSON a-b|...").
  ISims7Bridge::Table sessionMarks, lessonMarks;
  bool acceptWrites = true;
  std::vector<std::string> sims7Writes;
  Component g2Link{true, false, "1.03"};

  std::unique_ptr<ISims7Bridge> CreateSims7Bridge() override;
  std::unique_ptr<IG2Link> CreateG2Link() override;
};

namespace pv {
// The components the program uses: the one set by SetMisComponents, else a process-wide
// stand-in with the required versions.
IMisComponents& MisComponents();
// Tests and the program set the components; nullptr goes back to the stand-in. The caller
// keeps ownership.
void SetMisComponents(IMisComponents* components);
}  // namespace pv

#include "mis/MisComponents.h"

#include <utility>

namespace {

std::string DateText(ISims7Bridge::MarkDate d) {
  return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year);
}

class CSims7BridgeStandIn : public ISims7Bridge {
 public:
  explicit CSims7BridgeStandIn(CMisComponentsStandIn* owner) : m_owner(owner) {}
  bool GetHelperVersion(std::string* version) override {
    if (m_owner->sims7Bridge.callFails) return false;
    *version = m_owner->sims7Bridge.version;
    return true;
  }
  bool GetSessionMarks7(MarkDate, MarkDate, const std::string&, const std::string&, Table* marks) override {
    if (m_owner->sessionMarks.empty()) return false;
    *marks = m_owner->sessionMarks;
    return true;
  }
  bool GetLessonMarks7(MarkDate, MarkDate, const std::string&, const std::string&, int,
                       Table* marks) override {
    if (m_owner->lessonMarks.empty()) return false;
    *marks = m_owner->lessonMarks;
    return true;
  }
  bool WriteSessionMark7(const std::string& pupilId, const std::string& session,
                         const std::string& mark, MarkDate first, MarkDate last, const std::string& comment,
                         int minsLate) override {
    m_owner->sims7Writes.push_back(pupilId + "|" + session + "|" + mark + "|" + DateText(first) +
                                   "|" + DateText(last) + "|" + comment + "|" +
                                   std::to_string(minsLate));
    return m_owner->acceptWrites;
  }
  bool WriteLessonMark7(const std::string& pupilId, const std::string& mark, MarkDate first, MarkDate last,
                        const std::string& comment, int minsLate, int firstLesson,
                        int lastLesson) override {
    m_owner->sims7Writes.push_back(pupilId + "|LESSON " + std::to_string(firstLesson) + "-" +
                                   std::to_string(lastLesson) + "|" + mark + "|" + DateText(first) +
                                   "|" + DateText(last) + "|" + comment + "|" +
                                   std::to_string(minsLate));
    return m_owner->acceptWrites;
  }

 private:
  CMisComponentsStandIn* m_owner;
};

class CG2LinkStandIn : public IG2Link {
 public:
  explicit CG2LinkStandIn(CMisComponentsStandIn::Component answer) : m_answer(std::move(answer)) {}
  bool GetVersion(std::string* version) override {
    if (m_answer.callFails) return false;
    *version = m_answer.version;
    return true;
  }

 private:
  CMisComponentsStandIn::Component m_answer;
};

IMisComponents* g_components = nullptr;
pv::MisComponentsFactory g_factory = nullptr;
std::string g_fixturePath;
std::unique_ptr<IMisComponents> g_fixtureComponents;

}  // namespace

std::unique_ptr<ISims7Bridge> CMisComponentsStandIn::CreateSims7Bridge() {
  if (!sims7Bridge.available) return nullptr;
  return std::make_unique<CSims7BridgeStandIn>(this);
}

std::unique_ptr<IG2Link> CMisComponentsStandIn::CreateG2Link() {
  if (!g2Link.available) return nullptr;
  return std::make_unique<CG2LinkStandIn>(g2Link);
}

namespace pv {

IMisComponents& MisComponents() {
  static CMisComponentsStandIn standIn;
  if (g_components) return *g_components;
  if (!g_fixtureComponents && g_factory && !g_fixturePath.empty())
    g_fixtureComponents = g_factory(g_fixturePath);
  return g_fixtureComponents ? *g_fixtureComponents : standIn;
}

void SetMisComponents(IMisComponents* components) { g_components = components; }

void SetMisComponentsFactory(MisComponentsFactory factory) {
  g_factory = factory;
  g_fixtureComponents.reset();
}

void SetMisFixture(const std::string& fixturePath) {
  if (fixturePath == g_fixturePath) return;
  g_fixturePath = fixturePath;
  g_fixtureComponents.reset();
}

}  // namespace pv

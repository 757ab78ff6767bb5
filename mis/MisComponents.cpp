#include "mis/MisComponents.h"

#include <utility>

namespace {

// Reads the owner's settings at each call, so later changes show; the owner must outlive the
// bridge.
class CSims7BridgeStandIn : public ISims7Bridge {
 public:
  explicit CSims7BridgeStandIn(CMisComponentsStandIn* owner) : m_owner(owner) {}
  bool GetHelperVersion(std::string* version) override {
    if (m_owner->sims7Bridge.callFails) return false;
    *version = m_owner->sims7Bridge.version;
    return true;
  }

 private:
  CMisComponentsStandIn* m_owner;
};

// Holds a copy of the settings made at creation, so later changes to the owner do not reach it.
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
  // If the factory returns null, the default serves and the next call tries the factory again.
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

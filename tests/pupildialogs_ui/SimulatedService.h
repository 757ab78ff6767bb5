// The service of the dialogs' window tests: the simulator on loopback, reached directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/ParvistoPDoc.h"
#include "testing/servicesim/SimProcess.h"

inline void StartSimulatedService(CParvistoPDoc& doc,
                                  std::unique_ptr<pv::testing::SimProcess>& sim) {
  pv::testing::SimProcess::ExportCaFile();
  for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"}) unsetenv(v);
  sim = std::make_unique<pv::testing::SimProcess>();
  ASSERT_TRUE(sim->Start());
  doc.ProxyType = 0;
  doc.Timeout = 10;
  doc.BaseUrl = sim->HostPort();
  doc.m_strServiceHost = sim->HostPort();
}

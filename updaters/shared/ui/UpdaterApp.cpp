/*
 * Runs an updater's whole job during start-up: it collects the arguments as UTF-8, picks the
 * prompter, makes an event loop active and calls RunJob.
 */
#include "updaters/shared/ui/UpdaterApp.h"

#include <cstdio>
#include <cstdlib>

#include <wx/evtloop.h>
#include <wx/image.h>

#include "core/ui/ScriptedPromptFile.h"

pv::IPrompter* CUpdaterApp::ChoosePrompter() {
  const char* script = std::getenv("PV_SCRIPTED_PROMPTS");
  if (!script || !*script) return &m_wxPrompter;
  auto file = std::make_unique<CScriptedPromptFile>();
  std::string error;
  if (!file->Load(script, &error)) {
    std::fprintf(stderr, "PV_SCRIPTED_PROMPTS: %s\n", error.c_str());
    return nullptr;
  }
  // The member keeps ownership, so the returned pointer stays valid while the job runs.
  m_scripted = std::move(file);
  return m_scripted.get();
}

bool CUpdaterApp::OnInit() {
  SetAppName(ProgramName());
  wxInitAllImageHandlers();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(argv[i].ToStdString(wxConvUTF8));
  pv::IPrompter* prompter = ChoosePrompter();
  if (!prompter) return false;
  // The progress window is served by pumping this loop between download pieces.
  wxEventLoop loop;
  // CWait::Pump looks for the active loop; without one it would return at once and dispatch
  // nothing.
  wxEventLoopActivator active(&loop);
  RunJob(args, *prompter);
  return false;
}

// The application object shared by the update programs: the whole job runs inside OnInit,
// which returns false so that the program ends with the job; there is no main window and
// no message loop of its own, only the progress window and message boxes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "platform/Prompter.h"
#include "platform/ui/WxPrompter.h"

class CUpdaterApp : public wxApp {
 public:
  bool OnInit() final;

 protected:
  // The program's name (the caption of its plain messages) and its job.
  virtual const char* ProgramName() const = 0;
  virtual void RunJob(const std::vector<std::string>& args, pv::IPrompter& prompter) = 0;

  pv::CWxPrompter m_wxPrompter;

 private:
  // Answers from PV_SCRIPTED_PROMPTS when it names a file (runs without anyone at the
  // screen), else the real message boxes. Null when the file cannot be read.
  pv::IPrompter* ChoosePrompter();

  std::unique_ptr<pv::IPrompter> m_scripted;
};

#include "core/ui/ScriptedWindowSteps.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace scriptedwindow {
namespace {

wxDialog* FrontWindow() {
  wxDialog* front = nullptr;
  for (wxWindow* w : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(w);
    if (dialog && dialog->IsModal()) front = dialog;
  }
  return front;
}

wxWindow* FindControl(wxDialog* dialog, const std::string& page, int id) {
  wxWindow* within = dialog;
  if (!page.empty()) {
    within = nullptr;
    for (wxWindow* child : dialog->GetChildren())
      if (auto* book = dynamic_cast<wxNotebook*>(child))
        for (size_t p = 0; p < book->GetPageCount(); ++p)
          if (book->GetPageText(p) == wxString::FromUTF8(page)) {
            book->SetSelection(p);
            within = book->GetPage(p);
          }
    if (!within) return nullptr;
  }
  return id == wxID_OK || id == wxID_CANCEL ? dialog->FindWindow(id) : within->FindWindow(id);
}

template <typename Control>
void Send(Control* control, wxEventType type, int selection) {
  wxCommandEvent event(type, control->GetId());
  event.SetEventObject(control);
  event.SetInt(selection);
  control->GetEventHandler()->ProcessEvent(event);
}

// False when the step names no control of the window in front.
bool Take(const std::string& step) {
  wxDialog* dialog = FrontWindow();
  if (!dialog) return false;
  const size_t eq = step.find('=');
  std::string name = step.substr(0, eq);
  const bool hasText = eq != std::string::npos;
  const wxString text = hasText ? wxString::FromUTF8(step.substr(eq + 1)) : wxString();
  const size_t slash = name.rfind('/');
  const std::string page = slash == std::string::npos ? "" : name.substr(0, slash);
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const int id = name == "OK" ? wxID_OK : name == "Cancel" ? wxID_CANCEL : std::atoi(name.c_str());
  wxWindow* control = FindControl(dialog, page, id);
  if (!control || !control->IsEnabled()) return false;
  if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) {
    edit->SetValue(text);  // its change event runs as for typing
  } else if (auto* list = dynamic_cast<wxListBox*>(control)) {
    for (unsigned i = 0; i < list->GetCount(); ++i)
      if (list->GetString(i).StartsWith(text)) {
        list->SetSelection(static_cast<int>(i));
        Send(list, wxEVT_LISTBOX, static_cast<int>(i));
        return true;
      }
    return false;
  } else if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
    for (unsigned i = 0; i < combo->GetCount(); ++i)
      if (combo->GetString(i).StartsWith(text)) {
        combo->SetSelection(static_cast<int>(i));
        Send(combo, wxEVT_COMBOBOX, static_cast<int>(i));
        return true;
      }
    return false;
  } else if (auto* choice = dynamic_cast<wxChoice*>(control)) {
    for (unsigned i = 0; i < choice->GetCount(); ++i)
      if (choice->GetString(i).StartsWith(text)) {
        choice->SetSelection(static_cast<int>(i));
        Send(choice, wxEVT_CHOICE, static_cast<int>(i));
        return true;
      }
    return false;
  } else if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
    box->SetValue(text == "1");
    Send(box, wxEVT_CHECKBOX, text == "1" ? 1 : 0);
  } else if (auto* button = dynamic_cast<wxButton*>(control)) {
    if (hasText) return false;
    Send(button, wxEVT_BUTTON, 0);
  } else {
    return false;
  }
  return true;
}

void TakeFrom(std::shared_ptr<std::vector<std::string>> steps, size_t next) {
  if (next >= steps->size()) {
    // Steps that left a window open leave it to no one: it is cancelled.
    wxTheApp->CallAfter([] {
      if (wxDialog* open = FrontWindow()) {
        std::fprintf(stderr, "window steps: \"%s\" left open - cancelled\n",
                     open->GetTitle().ToStdString(wxConvUTF8).c_str());
        open->EndModal(wxID_CANCEL);
      }
    });
    return;
  }
  // The next step is queued first: a step that opens a window runs that window's loop,
  // and the next step is taken there. After the last step the check waits until it is
  // done, as OK may still be at work (and pumping messages) in the window.
  const bool last = next + 1 == steps->size();
  if (!last) wxTheApp->CallAfter([steps, next] { TakeFrom(steps, next + 1); });
  const std::string& step = (*steps)[next];
  const bool taken = Take(step);
  std::fprintf(stderr, "window step %s%s\n", step.c_str(), taken ? "" : " (not taken)");
  if (last) wxTheApp->CallAfter([steps, next] { TakeFrom(steps, next + 1); });
}

// A window that asks the service for its rows before it shows lets queued steps run
// meanwhile: the first step waits until a modal window is up, looked for every 50 ms (a
// minute at most), by a timer, so that the asking goes on in between.
void WhenUp(std::shared_ptr<std::vector<std::string>> steps, int triesLeft) {
  if (FrontWindow() != nullptr || triesLeft <= 0) {
    TakeFrom(steps, 0);
    return;
  }
  auto* timer = new wxTimer;
  timer->Bind(wxEVT_TIMER, [timer, steps, triesLeft](wxTimerEvent&) {
    wxTheApp->CallAfter([timer] { delete timer; });
    WhenUp(steps, triesLeft - 1);
  });
  timer->StartOnce(50);
}

}  // namespace

void Drive(std::vector<std::string> steps) {
  auto shared = std::make_shared<std::vector<std::string>>(std::move(steps));
  wxTheApp->CallAfter([shared] { WhenUp(shared, 1200); });
}

}  // namespace scriptedwindow

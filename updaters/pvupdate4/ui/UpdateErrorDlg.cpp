/*
 * Builds a modal error box from the caller's fields and turns the button pressed into IDYES or
 * IDNO. The controls are laid out first, then the two button handlers are bound, and ShowModal
 * blocks until one of them ends the box.
 */
#include "updaters/pvupdate4/ui/UpdateErrorDlg.h"

#include <chrono>
#include <thread>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "platform/Opener.h"
#include "platform/Prompter.h"

namespace updateerrordlg {

int Run(wxWindow* parent, std::map<std::string, std::string>& fields) {
  // The box lives on the stack, while its controls and sizers are made with new because the dialog
  // deletes them with itself.
  wxDialog dlg(parent, wxID_ANY, "Parvisto");
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(
      new wxStaticBitmap(&dlg, wxID_ANY,
                         wxArtProvider::GetBitmap(wxART_ERROR, wxART_MESSAGE_BOX, wxSize(32, 32))),
      0, wxALL, 10);
  auto* lines = new wxBoxSizer(wxVERTICAL);
  // Reading a field with [] shows a missing one as empty text and adds its key to the caller's
  // map.
  auto* title = new wxStaticText(&dlg, wxID_ANY, wxString::FromUTF8(fields["title"]));
  title->SetFont(wxFont(wxFontInfo(12).FaceName("Tahoma").Bold()));
  title->SetForegroundColour(*wxRED);
  lines->Add(title, 0, wxBOTTOM, 6);
  lines->Add(new wxStaticText(&dlg, wxID_ANY, wxString::FromUTF8(fields["text"])), 0, wxBOTTOM, 6);
  auto* offer = new wxStaticText(&dlg, wxID_ANY, "Would you like help in fixing this?");
  offer->SetFont(wxFont(wxFontInfo(10).FaceName("Tahoma").Bold()));
  offer->SetForegroundColour(*wxRED);
  lines->Add(offer);
  top->Add(lines, 1, wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(&dlg, wxID_YES, "&Yes"), 0, wxRIGHT, 8);
  buttons->Add(new wxButton(&dlg, wxID_NO, "&No"));
  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(top);
  all->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
  dlg.SetSizerAndFit(all);
  const std::string link = fields["link"];
  dlg.Bind(
      wxEVT_BUTTON,
      [&dlg, link](wxCommandEvent&) {
        // The handler runs on the window's own thread, so the box stays up until the pause is
        // over.
        pv::COpener().Open(link);
        // Leaves the browser time to come up before the program goes on and may end.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        dlg.EndModal(wxID_YES);
      },
      wxID_YES);
  dlg.Bind(
      wxEVT_BUTTON, [&dlg](wxCommandEvent&) { dlg.EndModal(wxID_NO); }, wxID_NO);
  // A result other than wxID_YES counts as No.
  return dlg.ShowModal() == wxID_YES ? IDYES : IDNO;
}

}  // namespace updateerrordlg

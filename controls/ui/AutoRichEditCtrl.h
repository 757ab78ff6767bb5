// The rich-text box of the message-template editor: the editor's buttons and lists set
// bold, italic, face, size and colour of the selection and read its face and size back;
// the box keeps Enter and Tab for its text; letters and templates go in and out as RTF.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/richtext/richtextctrl.h>

#include "controls/RtfDocument.h"
#include "platform/Prompter.h"

namespace pv {
class CWxPrompter;
}

#ifndef _WIN32
// The character-format mask and effect bits the editor passes to ToggleEffect.
enum : unsigned { CFM_BOLD = 0x1, CFM_ITALIC = 0x2, CFM_UNDERLINE = 0x4 };
enum : unsigned { CFE_BOLD = 0x1, CFE_ITALIC = 0x2, CFE_UNDERLINE = 0x4 };
#endif

class CAutoRichEditCtrl : public wxRichTextCtrl {
 public:
  // The colour dialog the box asks the prompter for; field "Colour" is "#RRGGBB" both ways.
  static const char* const kColourDialogName;
  // The longest face name a character format holds.
  static constexpr size_t kMaxFaceName = 31;

  CAutoRichEditCtrl(wxWindow* parent, wxWindowID id, pv::IPrompter& prompter,
                    rtf::LogFunction log = nullptr, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);

  // A selection that has the effect throughout loses it; any other selection gets it.
  void ToggleEffect(unsigned mask, unsigned effect);
  void SetSelectionBold() { ToggleEffect(CFM_BOLD, CFE_BOLD); }
  void SetSelectionItalic() { ToggleEffect(CFM_ITALIC, CFE_ITALIC); }
  // False (and a log line) for a name longer than a character format holds.
  bool SetFontName(const std::string& face);
  void SetFontSize(int points);
  std::string GetSelectionFontName();
  int GetSelectionFontSize();
  // The colour dialog (starting at black); Cancel fixes the colour the text shows.
  void SelectColor();
  // The installed scalable faces, in the order fontconfig reports them.
  void GetSystemFonts(std::vector<std::string>* faces);

  // Replaces the text with the RTF's; the text as RTF. Parts the box does not edit
  // (pictures, headers, footers, tables ...) show as a picture or a label and are written
  // back as they came.
  void SetRtf(const std::string& rtfText);
  std::string GetRtf();
  rtf::Document GetDocument();

 private:
  wxRichTextRange TargetRange();
  void ApplyAttr(const wxRichTextAttr& attr);
  void OnChar(wxKeyEvent& event);

  // A kept part shown in the text: its picture when it is one the box can show, else a
  // label; the part itself stays in m_kept, named by the picture's property.
  void WriteKept(const std::string& kept);

  pv::IPrompter& m_prompter;
  rtf::LogFunction m_log;
  // The tables, groups and kept parts of the document last set: written back unchanged.
  rtf::Document m_frame;
  std::vector<std::string> m_kept;
};

// The running program's colour dialog.
void RegisterRichEditDialogs(pv::CWxPrompter& prompter);

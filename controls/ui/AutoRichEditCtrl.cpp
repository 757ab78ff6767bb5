#include "controls/ui/AutoRichEditCtrl.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include <wx/colordlg.h>
#include <wx/dcmemory.h>
#include <wx/mstream.h>

#include "platform/ui/WxPrompter.h"

const char* const CAutoRichEditCtrl::kColourDialogName = "CColorDialog";

namespace {

// The property of a shown kept part: its index in the box's kept parts.
const char* const kKeptProperty = "parvisto-kept";

// A picture of the label of a part the box keeps but does not show.
wxImage LabelImage(const wxString& label) {
  wxBitmap bitmap(1, 1);
  wxMemoryDC dc(bitmap);
  dc.SetFont(*wxNORMAL_FONT);
  const wxSize text = dc.GetTextExtent(label);
  dc.SelectObject(wxNullBitmap);
  wxBitmap box(text.x + 12, text.y + 6);
  dc.SelectObject(box);
  dc.SetBackground(wxBrush(wxColour(240, 240, 240)));
  dc.Clear();
  dc.SetPen(wxPen(wxColour(128, 128, 128)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, box.GetWidth(), box.GetHeight());
  dc.SetFont(*wxNORMAL_FONT);
  dc.SetTextForeground(wxColour(64, 64, 64));
  dc.DrawText(label, 6, 3);
  dc.SelectObject(wxNullBitmap);
  return box.ConvertToImage();
}

std::string ColourText(const wxColour& c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.Red(), c.Green(), c.Blue());
  return text;
}

rtf::CharFormat ToFormat(const wxRichTextAttr& attr) {
  rtf::CharFormat f;
  f.face = attr.HasFontFaceName() ? attr.GetFontFaceName().utf8_string() : "Arial";
  f.halfPoints = attr.HasFontPointSize() && attr.GetFontSize() > 0 ? attr.GetFontSize() * 2 : 24;
  f.bold = attr.HasFontWeight() && attr.GetFontWeight() >= wxFONTWEIGHT_BOLD;
  f.italic = attr.HasFontItalic() && attr.GetFontStyle() == wxFONTSTYLE_ITALIC;
  f.underline = attr.HasFontUnderlined() && attr.GetFontUnderlined();
  if (attr.HasTextColour() && attr.GetTextColour().IsOk()) {
    const wxColour c = attr.GetTextColour();
    f.autoColour = false;
    f.colour =
        (static_cast<uint32_t>(c.Red()) << 16) | (static_cast<uint32_t>(c.Green()) << 8) | c.Blue();
  }
  return f;
}

wxRichTextAttr ToAttr(const rtf::CharFormat& f) {
  wxRichTextAttr attr;
  attr.SetFontFaceName(wxString::FromUTF8(f.face.empty() ? "Arial" : f.face));
  attr.SetFontSize(std::max(1, f.halfPoints / 2));
  attr.SetFontWeight(f.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  attr.SetFontStyle(f.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
  attr.SetFontUnderlined(f.underline);
  if (!f.autoColour)
    attr.SetTextColour(wxColour((f.colour >> 16) & 0xFF, (f.colour >> 8) & 0xFF, f.colour & 0xFF));
  return attr;
}

// The box measures indents and spacing in tenths of a millimetre, RTF in twips.
int ToTenthsMm(int twips) { return static_cast<int>(std::lround(twips * 254.0 / 1440.0)); }
int ToTwips(int tenthsMm) { return static_cast<int>(std::lround(tenthsMm * 1440.0 / 254.0)); }

void ApplyPara(wxRichTextAttr& attr, const rtf::ParaFormat& p) {
  static const wxTextAttrAlignment kAlign[] = {wxTEXT_ALIGNMENT_LEFT, wxTEXT_ALIGNMENT_CENTRE,
                                               wxTEXT_ALIGNMENT_RIGHT, wxTEXT_ALIGNMENT_JUSTIFIED};
  attr.SetAlignment(kAlign[p.align >= 0 && p.align < 4 ? p.align : 0]);
  attr.SetLeftIndent(ToTenthsMm(p.leftIndent + p.firstIndent), ToTenthsMm(-p.firstIndent));
  attr.SetRightIndent(ToTenthsMm(p.rightIndent));
  attr.SetParagraphSpacingBefore(ToTenthsMm(p.spaceBefore));
  attr.SetParagraphSpacingAfter(ToTenthsMm(p.spaceAfter));
  // A paragraph that starts a page shows as one after a page break, and is written so.
  if (p.pageBreakBefore) attr.SetPageBreak(true);
}

rtf::ParaFormat ToPara(const wxRichTextAttr& attr) {
  rtf::ParaFormat p;
  if (attr.HasAlignment()) {
    switch (attr.GetAlignment()) {
      case wxTEXT_ALIGNMENT_CENTRE: p.align = rtf::ParaFormat::kCentre; break;
      case wxTEXT_ALIGNMENT_RIGHT: p.align = rtf::ParaFormat::kRight; break;
      case wxTEXT_ALIGNMENT_JUSTIFIED: p.align = rtf::ParaFormat::kJustify; break;
      default: p.align = rtf::ParaFormat::kLeft; break;
    }
  }
  if (attr.HasLeftIndent()) {
    p.firstIndent = -ToTwips(attr.GetLeftSubIndent());
    p.leftIndent = ToTwips(attr.GetLeftIndent() + attr.GetLeftSubIndent());
  }
  if (attr.HasRightIndent()) p.rightIndent = ToTwips(attr.GetRightIndent());
  if (attr.HasParagraphSpacingBefore()) p.spaceBefore = ToTwips(attr.GetParagraphSpacingBefore());
  if (attr.HasParagraphSpacingAfter()) p.spaceAfter = ToTwips(attr.GetParagraphSpacingAfter());
  // Written as the paragraph's own "starts a page", as word processors save it: a page
  // break character before the paragraph reads otherwise in some of them after a section
  // break.
  p.pageBreakBefore = attr.HasPageBreak();
  return p;
}

}  // namespace

CAutoRichEditCtrl::CAutoRichEditCtrl(wxWindow* parent, wxWindowID id, pv::IPrompter& prompter,
                                     rtf::LogFunction log, const wxPoint& pos, const wxSize& size)
    : wxRichTextCtrl(parent, id, wxEmptyString, pos, size,
                     wxRE_MULTILINE | wxWANTS_CHARS | wxTE_PROCESS_TAB | wxTE_PROCESS_ENTER),
      m_prompter(prompter),
      m_log(std::move(log)) {
  // Enter and Tab belong to the text, not to the dialog's buttons and focus order.
  Bind(wxEVT_CHAR, &CAutoRichEditCtrl::OnChar, this);
}

void CAutoRichEditCtrl::OnChar(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
    WriteText("\t");
    return;
  }
  if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
    Newline();
    return;
  }
  event.Skip();
}

wxRichTextRange CAutoRichEditCtrl::TargetRange() {
  if (HasSelection()) return GetSelectionRange();
  return wxRichTextRange(GetInsertionPoint(), GetInsertionPoint());
}

void CAutoRichEditCtrl::ApplyAttr(const wxRichTextAttr& attr) {
  if (HasSelection()) {
    SetStyleEx(GetSelectionRange(), attr,
               wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_OPTIMIZE |
                   wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
  } else {
    // With no selection the format is the one typing goes on with.
    wxRichTextAttr style = GetDefaultStyleEx();
    style.Apply(attr);
    SetDefaultStyle(style);
  }
}

void CAutoRichEditCtrl::ToggleEffect(unsigned mask, unsigned effect) {
  wxRichTextAttr probe;
  if (mask & CFM_BOLD) {
    probe.SetFlags(wxTEXT_ATTR_FONT_WEIGHT);
    probe.SetFontWeight(wxFONTWEIGHT_BOLD);
  } else if (mask & CFM_ITALIC) {
    probe.SetFlags(wxTEXT_ATTR_FONT_ITALIC);
    probe.SetFontStyle(wxFONTSTYLE_ITALIC);
  } else if (mask & CFM_UNDERLINE) {
    probe.SetFlags(wxTEXT_ATTR_FONT_UNDERLINE);
    probe.SetFontUnderlined(true);
  } else {
    return;
  }
  // Uniform over the selection: the effect flips; mixed: it is set.
  bool all;
  if (HasSelection()) {
    all = HasCharacterAttributes(GetSelectionRange(), probe);
  } else {
    wxRichTextAttr style = GetDefaultStyleEx();
    all = (mask & CFM_BOLD)     ? style.GetFontWeight() >= wxFONTWEIGHT_BOLD
          : (mask & CFM_ITALIC) ? style.GetFontStyle() == wxFONTSTYLE_ITALIC
                                : style.GetFontUnderlined();
  }
  const bool on = (effect & mask) ? !all : false;
  wxRichTextAttr attr;
  if (mask & CFM_BOLD) attr.SetFontWeight(on ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  if (mask & CFM_ITALIC) attr.SetFontStyle(on ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
  if (mask & CFM_UNDERLINE) attr.SetFontUnderlined(on);
  ApplyAttr(attr);
}

bool CAutoRichEditCtrl::SetFontName(const std::string& face) {
  if (wxString::FromUTF8(face).length() > kMaxFaceName) {
    if (m_log) m_log("Font name too long for the text box (over 31 characters): " + face);
    return false;
  }
  wxRichTextAttr attr;
  attr.SetFontFaceName(wxString::FromUTF8(face));
  ApplyAttr(attr);
  return true;
}

void CAutoRichEditCtrl::SetFontSize(int points) {
  if (points <= 0) return;
  wxRichTextAttr attr;
  attr.SetFontSize(points);
  ApplyAttr(attr);
}

std::string CAutoRichEditCtrl::GetSelectionFontName() {
  wxRichTextAttr attr;
  if (HasSelection())
    GetStyle(GetSelectionRange().GetStart(), attr);
  else
    attr = GetDefaultStyleEx();
  return attr.HasFontFaceName() ? attr.GetFontFaceName().utf8_string()
                                : GetBasicStyle().GetFontFaceName().utf8_string();
}

int CAutoRichEditCtrl::GetSelectionFontSize() {
  wxRichTextAttr attr;
  if (HasSelection())
    GetStyle(GetSelectionRange().GetStart(), attr);
  else
    attr = GetDefaultStyleEx();
  return attr.HasFontPointSize() ? attr.GetFontSize() : GetBasicStyle().GetFontSize();
}

void CAutoRichEditCtrl::SelectColor() {
  wxRichTextAttr current;
  if (HasSelection())
    GetStyle(GetSelectionRange().GetStart(), current);
  else
    current = GetDefaultStyleEx();
  // Cancel keeps the colour the text shows, but no longer automatic.
  wxColour colour = current.HasTextColour() && current.GetTextColour().IsOk()
                        ? current.GetTextColour()
                        : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  std::map<std::string, std::string> fields{{"Colour", "#000000"}};
  if (m_prompter.RunDialog(kColourDialogName, fields) == IDOK) {
    wxColour chosen(wxString::FromUTF8(fields["Colour"]));
    if (chosen.IsOk()) colour = chosen;
  }
  wxRichTextAttr attr;
  attr.SetTextColour(colour);
  ApplyAttr(attr);
}

void CAutoRichEditCtrl::GetSystemFonts(std::vector<std::string>* faces) {
  if (!faces) return;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  std::set<std::string> seen;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
    const std::string name(reinterpret_cast<const char*>(family));
    if (seen.insert(name).second) faces->push_back(name);
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
}

void CAutoRichEditCtrl::WriteKept(const std::string& kept) {
  wxImage image;
  rtf::Picture picture;
  if (rtf::FindPicture(kept, &picture)) {
    wxMemoryInputStream in(picture.bytes.data(), picture.bytes.size());
    if (image.LoadFile(in, picture.type == "png" ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG) &&
        picture.widthTwips > 0 && picture.heightTwips > 0) {
      // Shown at the size the document gives it, at 96 dots to the inch.
      const int w = std::max(1, picture.widthTwips * 96 / 1440);
      const int h = std::max(1, picture.heightTwips * 96 / 1440);
      if (w < 4000 && h < 4000) image.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
    }
  }
  if (!image.IsOk()) image = LabelImage(wxString::FromUTF8(rtf::KeptLabel(kept)));
  const long at = GetInsertionPoint();
  WriteImage(image, wxBITMAP_TYPE_PNG);
  wxRichTextObject* object = GetFocusObject()->GetLeafObjectAtPosition(at);
  if (object) object->GetProperties().SetProperty(kKeptProperty, static_cast<long>(m_kept.size()));
  m_kept.push_back(kept);
}

void CAutoRichEditCtrl::SetRtf(const std::string& rtfText) {
  rtf::Document doc = rtf::Read(rtfText, m_log);
  m_kept.clear();
  m_frame = doc;
  m_frame.runs.clear();
  Freeze();
  Clear();
  // Nothing of the text before may colour the new one.
  SetDefaultStyle(wxRichTextAttr());
  std::vector<size_t> pageBreaks;
  // Each paragraph takes the paragraph format in force at its end, as RTF has it.
  std::map<size_t, rtf::ParaFormat> paraFormats;
  size_t paragraph = 0;
  for (const rtf::Run& run : doc.runs) {
    if (!run.kept.empty()) {
      WriteKept(run.kept);
      continue;
    }
    if (!run.text.empty()) paraFormats[paragraph] = run.para;
    BeginStyle(ToAttr(run.format));
    std::string piece;
    auto flush = [&] {
      if (!piece.empty()) WriteText(wxString::FromUTF8(piece));
      piece.clear();
    };
    for (char c : run.text) {
      switch (c) {
        case rtf::kParagraph:
          flush();
          paraFormats[paragraph] = run.para;
          Newline();
          ++paragraph;
          paraFormats[paragraph] = run.para;
          break;
        case rtf::kPage:
          flush();
          // A page break starts a paragraph of its own when it comes mid-paragraph.
          if (GetInsertionPoint() > 0 &&
              GetBuffer().GetParagraphAtPosition(GetInsertionPoint())->GetRange().GetStart() !=
                  GetInsertionPoint()) {
            Newline();
            ++paragraph;
          }
          pageBreaks.push_back(paragraph);
          break;
        case rtf::kLine:
          flush();
          LineBreak();
          break;
        default: piece += c; break;
      }
    }
    flush();
    EndStyle();
  }
  for (const auto& [index, format] : paraFormats) {
    auto* para = wxDynamicCast(GetBuffer().GetChild(index), wxRichTextParagraph);
    if (!para) continue;
    rtf::ParaFormat taken = format;
    // The empty paragraph after the last break is the box's, not the text's: it starts no
    // page because the one before did.
    if (index == paragraph && para->GetRange().GetLength() <= 1) taken.pageBreakBefore = false;
    ApplyPara(para->GetAttributes(), taken);
  }
  for (size_t index : pageBreaks) {
    auto* para = wxDynamicCast(GetBuffer().GetChild(index), wxRichTextParagraph);
    if (para) para->GetAttributes().SetPageBreak(true);
  }
  Thaw();
  SetInsertionPoint(0);
}

rtf::Document CAutoRichEditCtrl::GetDocument() {
  rtf::Document doc = m_frame;
  rtf::CharFormat last = ToFormat(GetBasicStyle());
  wxRichTextObjectList& paragraphs = GetBuffer().GetChildren();
  bool firstParagraph = true;
  rtf::ParaFormat lastPara;
  bool lastEmpty = false;  // the last paragraph holds nothing to carry its format
  for (wxRichTextObject* object : paragraphs) {
    auto* para = wxDynamicCast(object, wxRichTextParagraph);
    if (!para) continue;
    if (!firstParagraph) doc.Append(std::string(1, rtf::kParagraph), last, lastPara);
    firstParagraph = false;
    lastPara = ToPara(para->GetAttributes());
    lastEmpty = true;
    for (wxRichTextObject* child : para->GetChildren()) {
      if (child->GetProperties().HasProperty(kKeptProperty)) {
        const long index = child->GetProperties().GetPropertyLong(kKeptProperty);
        if (index >= 0 && static_cast<size_t>(index) < m_kept.size())
          doc.Keep(m_kept[static_cast<size_t>(index)]);
        lastEmpty = false;
        continue;
      }
      auto* text = wxDynamicCast(child, wxRichTextPlainText);
      if (!text) continue;
      wxString value = text->GetText();
      value.Replace(wxString(wxRichTextLineBreakChar), wxString(wxUniChar(rtf::kLine)));
      last = ToFormat(para->GetCombinedAttributes(text->GetAttributes()));
      // The box's basic style gives all text a colour; only one set on the text is chosen.
      if (!text->GetAttributes().HasTextColour()) {
        last.autoColour = true;
        last.colour = 0;
      }
      doc.Append(value.utf8_string(), last, lastPara);
      lastEmpty = lastEmpty && value.empty();
    }
  }
  // An empty last paragraph has no text to carry its page break: the break goes as one.
  if (lastEmpty && lastPara.pageBreakBefore) {
    rtf::CharFormat plain = last;
    plain.autoColour = true;
    plain.colour = 0;
    lastPara.pageBreakBefore = false;
    doc.Append(std::string(1, rtf::kPage), plain, lastPara);
  }
  return doc;
}

std::string CAutoRichEditCtrl::GetRtf() { return rtf::Write(GetDocument()); }

void RegisterRichEditDialogs(pv::CWxPrompter& prompter) {
  prompter.RegisterDialog(CAutoRichEditCtrl::kColourDialogName,
                          [](wxWindow* parent, std::map<std::string, std::string>& fields) {
                            wxColourData data;
                            data.SetColour(wxColour(wxString::FromUTF8(fields["Colour"])));
                            wxColourDialog dialog(parent, &data);
                            if (dialog.ShowModal() != wxID_OK) return static_cast<int>(IDCANCEL);
                            fields["Colour"] = ColourText(dialog.GetColourData().GetColour());
                            return static_cast<int>(IDOK);
                          });
}

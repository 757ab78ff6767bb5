#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "tests/controls/ControlFixtures.h"
#include "controls/ui/AutoRichEditCtrl.h"
#include "tests/controls/WxTestEnv.h"

namespace {

// The visible text with its formats, breaks left out: a break takes the format of whatever
// stood before it, which the box and the reader decide differently.
std::vector<rtf::Run> Visible(const rtf::Document& doc) {
  rtf::Document out;
  for (const rtf::Run& run : doc.runs) {
    std::string text;
    for (char c : run.text)
      if (c != rtf::kParagraph && c != rtf::kPage && c != rtf::kLine) text += c;
    out.Append(text, run.format);
  }
  return out.runs;
}

// The text with a page break where a page starts, whether a page break character or a
// paragraph that starts a page begins it.
std::string PagedText(const rtf::Document& doc) {
  std::string out;
  bool paragraphStart = true;
  for (const rtf::Run& run : doc.runs)
    for (char c : run.text) {
      if (paragraphStart && run.para.pageBreakBefore && c != rtf::kPage &&
          (out.empty() || out.back() != rtf::kPage))
        out += rtf::kPage;
      paragraphStart = c == rtf::kParagraph || (paragraphStart && c == rtf::kPage);
      out += c;
    }
  return out;
}

std::string Dump(const std::vector<rtf::Run>& runs) {
  std::string out;
  for (const rtf::Run& r : runs)
    out += "[" + r.text + "|" + r.format.face + " " + std::to_string(r.format.halfPoints) +
           (r.format.bold ? " b" : "") + (r.format.italic ? " i" : "") +
           (r.format.underline ? " u" : "") +
           (r.format.autoColour ? "" : " c" + std::to_string(r.format.colour)) + "]\n";
  return out;
}

class AutoRichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Add New Template", wxDefaultPosition, wxSize(640, 420));
    box = new CAutoRichEditCtrl(frame, wxID_ANY, prompter,
                                [this](const std::string& line) { log.push_back(line); });
    frame->Show();
  }
  void TearDown() override { frame->Destroy(); }

  bool AllBold(long from, long to) {
    wxRichTextAttr bold;
    bold.SetFlags(wxTEXT_ATTR_FONT_WEIGHT);
    bold.SetFontWeight(wxFONTWEIGHT_BOLD);
    return box->HasCharacterAttributes(wxRichTextRange(from, to), bold);
  }
  bool NoneBold(long from, long to) {
    for (long i = from; i < to; ++i)
      if (AllBold(i, i + 1)) return false;
    return true;
  }

  wxFrame* frame = nullptr;
  CAutoRichEditCtrl* box = nullptr;
  CScriptedPrompter prompter;
  std::vector<std::string> log;
};

TEST_F(AutoRichEditTest, TogglesAndSizesOnTheSelection) {
  struct Case {
    long boldFrom, boldTo;  // bold before, none when equal
    long selFrom, selTo;
    bool allBoldAfter;
  } cases[] = {
      {0, 5, 0, 11, true},    // partly bold becomes bold
      {0, 11, 0, 11, false},  // all bold becomes normal
      {0, 0, 0, 11, true},    // none bold becomes bold
      {0, 11, 6, 11, false},  // the bold part of a bold text flips alone
  };
  for (const Case& c : cases) {
    box->SetValue("Hello world");
    if (c.boldTo > c.boldFrom) {
      box->SetSelection(c.boldFrom, c.boldTo);
      box->SetSelectionBold();
      ASSERT_TRUE(AllBold(c.boldFrom, c.boldTo));
    }
    box->SetSelection(c.selFrom, c.selTo);
    box->SetSelectionBold();
    if (c.allBoldAfter)
      EXPECT_TRUE(AllBold(c.selFrom, c.selTo)) << c.selFrom << "-" << c.selTo;
    else
      EXPECT_TRUE(NoneBold(c.selFrom, c.selTo)) << c.selFrom << "-" << c.selTo;
  }
  // A second press undoes the first.
  box->SetValue("Hello world");
  box->SetSelection(0, 5);
  box->SetSelectionItalic();
  wxRichTextAttr attr;
  box->GetStyle(2, attr);
  EXPECT_EQ(wxFONTSTYLE_ITALIC, attr.GetFontStyle());
  box->SetSelectionItalic();
  box->GetStyle(2, attr);
  EXPECT_NE(wxFONTSTYLE_ITALIC, attr.GetFontStyle());

  for (int points : {8, 12, 36}) {
    box->SetSelection(0, 5);
    box->SetFontSize(points);
    EXPECT_EQ(points, box->GetSelectionFontSize());
  }
  box->SetSelection(0, 5);
  EXPECT_TRUE(box->SetFontName("Liberation Serif"));
  EXPECT_EQ("Liberation Serif", box->GetSelectionFontName());
  EXPECT_FALSE(box->SetFontName(std::string(32, 'F')));
  EXPECT_EQ("Liberation Serif", box->GetSelectionFontName());
  ASSERT_EQ(1u, log.size());
  EXPECT_NE(std::string::npos, log[0].find("over 31 characters"));
}

TEST_F(AutoRichEditTest, ColourFromTheDialogAndCancelFixesTheShownColour) {
  box->SetValue("Red text");
  box->SetSelection(0, 3);
  prompter.PushFields({{"Colour", "#FF0000"}});
  box->SelectColor();
  ASSERT_EQ(1u, prompter.Calls().size());
  EXPECT_EQ(CAutoRichEditCtrl::kColourDialogName, prompter.Calls()[0].name);
  EXPECT_EQ("#000000", prompter.Calls()[0].fields.at("Colour"));
  wxRichTextAttr attr;
  box->GetStyle(1, attr);
  EXPECT_EQ(wxColour(255, 0, 0), attr.GetTextColour());

  box->SetSelection(4, 8);
  box->GetStyle(5, attr);
  EXPECT_FALSE(attr.HasTextColour() && attr.GetTextColour().IsOk() &&
               attr.GetTextColour() == wxColour(255, 0, 0));
  prompter.Push(IDCANCEL);
  box->SelectColor();
  box->GetStyle(5, attr);
  EXPECT_TRUE(attr.HasTextColour());
  EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), attr.GetTextColour());
}

TEST_F(AutoRichEditTest, FaceListEnterAndTab) {
  std::vector<std::string> faces;
  box->GetSystemFonts(&faces);
  EXPECT_NE(faces.end(), std::find(faces.begin(), faces.end(), "Liberation Sans"));
  std::set<std::string> unique(faces.begin(), faces.end());
  EXPECT_EQ(unique.size(), faces.size());

  box->SetValue("ab");
  box->SetInsertionPoint(1);
  for (int key : {WXK_TAB, WXK_RETURN}) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = key;
    box->GetEventHandler()->ProcessEvent(event);
  }
  const rtf::Document doc = box->GetDocument();
  EXPECT_EQ("a\t\nb", doc.PlainText());
}

// A letterhead edited in the box and saved: the text typed is in, every part the box does
// not edit (style sheet, header, footer, logo, table rows, list line) is back byte for
// byte; the PNG logo shows as its picture, a WMF picture as a label and is kept too.
TEST_F(AutoRichEditTest, LetterheadEditedAndSavedKeepsEveryUntouchedPart) {
  const std::string letterhead = ReadControlFixture("letterhead.rtf");
  const rtf::Document before = rtf::Read(letterhead);
  std::vector<std::string> parts = before.prolog;
  for (const rtf::Run& run : before.runs)
    if (!run.kept.empty()) parts.push_back(run.kept);
  ASSERT_EQ(9u, parts.size());
  box->SetRtf(letterhead);
  // Shown: the logo at its size (1440 x 960 twips at 96 dots to the inch) in its colour.
  wxRichTextImage* logo = nullptr;
  size_t images = 0;
  for (wxRichTextObject* para : box->GetBuffer().GetChildren())
    for (wxRichTextObject* child : wxDynamicCast(para, wxRichTextParagraph)->GetChildren())
      if (auto* image = wxDynamicCast(child, wxRichTextImage)) {
        ++images;
        if (image->GetImageBlock().GetImageType() == wxBITMAP_TYPE_PNG &&
            image->GetImageBlock().GetData() && !logo && images == 3)
          logo = image;
      }
  EXPECT_EQ(6u, images);  // header, footer, logo, two rows, list line
  ASSERT_NE(nullptr, logo);
  wxImage shown;
  ASSERT_TRUE(logo->GetImageBlock().Load(shown));
  EXPECT_EQ(96, shown.GetWidth());
  EXPECT_EQ(64, shown.GetHeight());
  EXPECT_EQ(0x1f, shown.GetRed(48, 32));
  EXPECT_EQ(0x9a, shown.GetBlue(48, 32));

  box->SetInsertionPointEnd();
  box->WriteText("PS: typed here");
  const std::string saved = box->GetRtf();
  for (const std::string& part : parts) EXPECT_NE(std::string::npos, saved.find(part)) << part;
  EXPECT_NE(std::string::npos, rtf::Read(saved).PlainText().find("PS: typed here"));
  EXPECT_NE(std::string::npos, saved.find("{\\f1\\froman\\fprq2\\fcharset0 Georgia;}"));

  // A picture the box cannot show is kept as it was.
  const std::string wmf =
      "{\\pict\\wmetafile8\\picw2000\\pich2000 0100090000036e00000000004500000000000400}";
  box->SetRtf("{\\rtf1 before " + wmf + " after}");
  EXPECT_NE(std::string::npos, box->GetRtf().find(wmf));
  EXPECT_EQ("before  after", box->GetDocument().PlainText());
}

// A letter saved by a word processor on A4 with its own margins, imported into the box
// and saved: the paper, the margins and the section's set-up are written back, and the
// paragraph that started the second page still starts one.
TEST_F(AutoRichEditTest, ImportedLetterKeepsItsPaperAndPages) {
  const std::string saved = ReadControlFixture("saved-a4-break-before.rtf");
  const rtf::Document before = rtf::Read(saved);
  ASSERT_FALSE(before.pageSetup.empty());
  box->SetRtf(saved);
  const rtf::Document after = rtf::Read(box->GetRtf());
  EXPECT_EQ(before.pageSetup, after.pageSetup);
  EXPECT_EQ(before.sectionSetup, after.sectionSetup);
  // Saved as the paragraph's own "starts a page", as the word processor wrote it.
  const std::string text = after.PlainText();
  EXPECT_EQ(0, std::count(text.begin(), text.end(), rtf::kPage)) << text;
  size_t starts = 0;
  for (const rtf::Run& run : after.runs) {
    if (!run.para.pageBreakBefore) continue;
    ++starts;
    EXPECT_EQ(0u, run.text.find("Attendance policy")) << run.text;
  }
  EXPECT_EQ(1u, starts);
}

TEST_F(AutoRichEditTest, LettersComeInAndGoOutAsRtf) {
  const std::string letters = ReadControlFixture("letters.rtf");
  box->SetRtf(letters);
  const rtf::Document read = rtf::Read(letters);
  const rtf::Document shown = box->GetDocument();
  EXPECT_EQ(PagedText(read), PagedText(shown));
  // The box keeps faces, sizes, effects and colours.
  EXPECT_TRUE(Visible(read) == Visible(shown)) << Dump(Visible(shown));
  EXPECT_EQ(shown, rtf::Read(box->GetRtf()));

  RunEventLoopFor(200);
  EXPECT_TRUE(SaveScreenshot(frame, "rich_edit_box.png"));
}

// Formatted documents written as RTF, put into the box and taken out again keep their text,
// character formats and paragraph formats.
TEST_F(AutoRichEditTest, FormattedDocumentsSurviveTheBuffer) {
  rtf::CharFormat base;
  base.face = "Arial";
  rtf::CharFormat bold = base, red = base, times = base, big = base;
  bold.bold = true;
  bold.italic = true;
  red.autoColour = false;
  red.colour = 0xC00000;
  times.face = "Times New Roman";
  big.halfPoints = 48;
  rtf::ParaFormat centred, indented, right;
  centred.align = rtf::ParaFormat::kCentre;
  indented.leftIndent = 720;
  indented.firstIndent = -720;
  indented.spaceAfter = 1440;
  right.align = rtf::ParaFormat::kRight;
  struct Piece {
    const char* text;
    rtf::CharFormat format;
    rtf::ParaFormat para;
  };
  const std::vector<std::vector<Piece>> documents = {
      {{"Heading\n", big, centred}, {"body ", base, {}}, {"bold", bold, {}}, {"\n", base, {}}},
      {{"caf\xC3\xA9 costs \xE2\x82\xAC"
        "5 {or} \\ more\n",
        times, indented}},
      {{"red", red, right}, {" and not\n", base, right}, {"\fnext page\n", base, {}}},
      {{"last page\n\f", base, {}}},
  };
  for (const auto& pieces : documents) {
    rtf::Document doc;
    for (const Piece& p : pieces) doc.Append(p.text, p.format, p.para);
    box->SetRtf(rtf::Write(doc));
    const rtf::Document back = rtf::Read(box->GetRtf());
    EXPECT_EQ(Dump(Visible(doc)), Dump(Visible(back)));
    EXPECT_EQ(PagedText(doc), PagedText(back));
    // Each visible run keeps its paragraph's format (a page break before it is said by
    // the paragraph now).
    for (const rtf::Run& run : doc.runs) {
      if (run.text.find_first_not_of("\n\f") == std::string::npos) continue;
      const std::string text = run.text.substr(run.text.find_first_not_of("\f"), 3);
      bool found = false;
      for (const rtf::Run& b : back.runs)
        if (b.text.find(text) != std::string::npos) {
          found = true;
          rtf::ParaFormat expected = run.para;
          expected.pageBreakBefore = expected.pageBreakBefore || run.text[0] == rtf::kPage;
          EXPECT_EQ(expected, b.para) << text;
        }
      EXPECT_TRUE(found) << text;
    }
    // Taken out twice, the same RTF.
    const std::string once = box->GetRtf();
    box->SetRtf(once);
    EXPECT_EQ(once, box->GetRtf());
  }
}

}  // namespace

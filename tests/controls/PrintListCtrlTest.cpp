#include <gtest/gtest.h>

#include <algorithm>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/gtk/print.h>
#include <wx/listctrl.h>

#include "controls/ui/PrintListCtrl.h"
#include "controls/ui/PrintSupport.h"
#include "tests/controls/PdfReader.h"
#include "tests/controls/WxTestEnv.h"
#include "tests/core_helpers/TestFolder.h"

namespace {

// 1/600 inch in PDF points.
constexpr double kPoint = 72.0 / 600.0;

class PrintListCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "print");
    list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(600, 400), wxLC_REPORT);
  }
  void TearDown() override { frame->Destroy(); }

  void Columns(const std::vector<std::pair<std::string, int>>& columns) {
    for (const auto& c : columns)
      list->AppendColumn(wxString::FromUTF8(c.first), wxLIST_FORMAT_LEFT, c.second);
  }
  void Row(const std::vector<std::string>& cells) {
    const long row = list->InsertItem(list->GetItemCount(), wxString::FromUTF8(cells[0]));
    for (size_t i = 1; i < cells.size(); ++i)
      list->SetItem(row, static_cast<long>(i), wxString::FromUTF8(cells[i]));
  }
  // Prints into a PDF through the scripted print dialog.
  bool PrintToFile(const std::string& name, int mode, const std::string& student = "Ann Other") {
    pdfPath = folder.Sub(name);
    prompter.PushFields({{"File", pdfPath}});
    CPrintListCtrl printer(prompter, frame,
                           [this](const std::string& line) { logLines.push_back(line); });
    return printer.Print(list, "Contact Attempts", student, "01/03/2024", mode);
  }

  TestFolder folder;
  wxFrame* frame = nullptr;
  wxListCtrl* list = nullptr;
  CScriptedPrompter prompter;
  std::string pdfPath;
  std::vector<std::string> logLines;
};

TEST_F(PrintListCtrlTest, EmptyListAsksNothingAndCancelPrintsNothing) {
  Columns({{"Surname", 100}});
  CPrintListCtrl printer(prompter, frame);
  EXPECT_FALSE(printer.Print(list, "Title", "", "", 1));
  EXPECT_TRUE(prompter.Calls().empty());

  Row({"Smith"});
  prompter.Push(IDCANCEL);
  EXPECT_FALSE(printer.Print(list, "Title", "", "", 1));
  ASSERT_EQ(1u, prompter.Calls().size());
  EXPECT_EQ(printing::kPrintDialogName, prompter.Calls()[0].name);
  EXPECT_EQ("Title", prompter.Calls()[0].fields.at("DocName"));
}

TEST_F(PrintListCtrlTest, HeadingNameDateAndRowsOnALandscapePageWithoutHiddenColumns) {
  Columns({{"Surname", 100}, {"Hidden", 0}, {"Telephone", 80}});
  Row({"Smith", "SECRET", "07700900001"});
  Row({"Jones", "SECRET " + std::string(120, 'x'), ""});
  Row({"Brown", "SECRET", "07700900003"});
  ASSERT_TRUE(PrintToFile("list.pdf", 1));
  // Where the report went is said, and logged.
  EXPECT_EQ("The report was printed to the file:\n\n" + pdfPath, prompter.Calls().back().text);
  EXPECT_EQ(std::vector<std::string>{"The report was printed to " + pdfPath}, logLines);
  EXPECT_EQ(1, pdf::Pages(pdfPath));
  EXPECT_TRUE(pdf::Landscape(pdfPath));
  const std::string text = pdf::Text(pdfPath);
  for (const char* expected : {"Contact Attempts", "Student name: Ann Other", "Date: 01/03/2024",
                               "Surname", "Telephone", "Smith", "07700900001", "Jones"})
    EXPECT_NE(std::string::npos, text.find(expected)) << expected;
  EXPECT_EQ(std::string::npos, text.find("SECRET"));
  EXPECT_EQ(std::string::npos, text.find("Hidden"));

  // The hidden column shifts nothing: "Telephone" cells start right after "Surname"'s box,
  // under their heading, and a long text in it makes no row taller.
  const auto words = pdf::Words(pdfPath);
  EXPECT_LT(pdf::Find(words, "Smith").x, pdf::Find(words, "07700900001").x);
  EXPECT_NEAR(pdf::Find(words, "Jones").y - pdf::Find(words, "Smith").y,
              pdf::Find(words, "Brown").y - pdf::Find(words, "Jones").y, 0.5);

  // Without a pupil name there is no name line; the date line stays.
  ASSERT_TRUE(PrintToFile("noname.pdf", 1, ""));
  const std::string plain = pdf::Text(pdfPath);
  EXPECT_EQ(std::string::npos, plain.find("Student name"));
  EXPECT_NE(std::string::npos, plain.find("Date: 01/03/2024"));

  // The same list without the hidden column prints the same cells in the same places.
  list->DeleteColumn(1);
  ASSERT_TRUE(PrintToFile("shown.pdf", 1));
  const auto shown = pdf::Words(pdfPath);
  for (const char* word : {"Telephone", "07700900001", "Brown", "07700900003"}) {
    EXPECT_NEAR(pdf::Find(shown, word).x, pdf::Find(words, word).x, 0.1) << word;
    EXPECT_NEAR(pdf::Find(shown, word).y, pdf::Find(words, word).y, 0.1) << word;
  }
}

// Nothing runs off the page or out of the heading's box: a pupil's long name stands whole
// in the heading, and a last column wider than the page has room for wraps within it.
TEST_F(PrintListCtrlTest, LongNamesAndWideColumnsStayOnThePage) {
  Columns({{"Date", 80}, {"Outcome", 200}, {"Reason", 200}, {"Notes", 200}});
  const auto wide = [](char c) {
    return std::string(30, c) + " then " + std::string(30, c) + " and " + std::string(30, c);
  };
  Row({"01/03/2024", wide('w'), wide('v'), wide('u')});
  const std::string name = "Maximilian-Alexander Bartholomew-Fitzgerald Papadopoulou-Smith";
  ASSERT_TRUE(PrintToFile("wide.pdf", 1, name));
  const auto words = pdf::Words(pdfPath);
  const pdf::GreyPage page = pdf::Grey(pdfPath, 1);
  ASSERT_GT(page.width, 0);
  // Every word lies on the page and is drawn there, not cut away at a box's edge.
  const auto drawn = [&](const pdf::Word& w) {
    int dark = 0;
    for (int y = static_cast<int>(w.y); y < static_cast<int>(w.bottom) && y < page.height; ++y)
      for (int x = static_cast<int>(w.x); x < static_cast<int>(w.right) && x < page.width; ++x)
        dark += page.At(x, y) < 128;
    return dark > 0;
  };
  for (const char* last : {"Papadopoulou-Smith", "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"}) {
    const pdf::Word w = pdf::Find(words, last);
    ASSERT_EQ(1, w.page) << last;
    EXPECT_LE(w.right, page.width) << last;
    EXPECT_TRUE(drawn(w)) << last;
  }
  for (const pdf::Word& w : words) EXPECT_LE(w.right, page.width) << w.text;

  // A list narrower than the name: the heading's box still holds it.
  list->ClearAll();
  Columns({{"Date", 80}});
  Row({"01/03/2024"});
  ASSERT_TRUE(PrintToFile("narrow.pdf", 1, name));
  const pdf::GreyPage narrow = pdf::Grey(pdfPath, 1);
  const pdf::Word end = pdf::Find(pdf::Words(pdfPath), "Papadopoulou-Smith");
  ASSERT_EQ(1, end.page);
  int dark = 0;
  for (int y = static_cast<int>(end.y); y < static_cast<int>(end.bottom); ++y)
    for (int x = static_cast<int>(end.x); x < static_cast<int>(end.right); ++x)
      dark += narrow.At(x, y) < 128;
  EXPECT_GT(dark, 0);
}

// A cell text of the limit's length wraps and pushes the cells to its right down.
TEST_F(PrintListCtrlTest, CellsWrapFromOneHundredCharactersOrFiftyInModeTwo) {
  struct Case {
    int mode;
    size_t length;
    bool wraps;
  } cases[] = {{1, 99, false}, {1, 100, true}, {2, 49, false}, {2, 50, true}};
  for (const Case& c : cases) {
    list->ClearAll();
    Columns({{"Text", 100}, {"After", 50}});
    std::string text = "Start";
    while (text.size() < c.length) text += text.size() % 6 == 5 ? ' ' : 'x';
    text.resize(c.length, 'x');
    Row({text, "Next"});
    const std::string name = "wrap" + std::to_string(c.mode) + "_" + std::to_string(c.length);
    ASSERT_TRUE(PrintToFile(name + ".pdf", c.mode)) << name;
    const auto words = pdf::Words(pdfPath);
    const pdf::Word start = pdf::Find(words, "Start");
    const pdf::Word next = pdf::Find(words, "Next");
    ASSERT_EQ(1, start.page) << name;
    ASSERT_EQ(1, next.page) << name;
    EXPECT_EQ(c.wraps, next.y > start.y + 5) << name;
  }
}

TEST_F(PrintListCtrlTest, ModeTwoCellsCountAtMostOneThousandUnitsWide) {
  Columns({{"Text", 100}, {"After", 50}});
  Row({std::string(60, 'W'), "Next"});
  ASSERT_TRUE(PrintToFile("cap.pdf", 2));
  // Column box 1000 + 30 wide plus two insets, the cell one inset in.
  const double expected = (50 + 1030 + 2 * 5 + 5) * kPoint;
  EXPECT_NEAR(expected, pdf::Find(pdf::Words(pdfPath), "Next").x, 1.0);
}

TEST_F(PrintListCtrlTest, RowsContinueOnPagesWithoutHeadingAndPrintOnce) {
  Columns({{"Surname", 100}, {"Forename", 100}});
  for (int i = 0; i < 120; ++i) Row({"Row" + std::to_string(i), "Pupil"});
  ASSERT_TRUE(PrintToFile("long.pdf", 1));
  const int pages = pdf::Pages(pdfPath);
  ASSERT_GE(pages, 2);
  const std::string second = pdf::Text(pdfPath, 2);
  EXPECT_EQ(std::string::npos, second.find("Contact Attempts"));
  EXPECT_EQ(std::string::npos, second.find("Surname"));
  const auto words = pdf::Words(pdfPath);
  for (int i = 0; i < 120; ++i) {
    int seen = 0;
    for (const pdf::Word& w : words) seen += w.text == "Row" + std::to_string(i);
    EXPECT_EQ(1, seen) << i;
  }
  // A continuation page starts its rows near the top, where the title box stood.
  double firstOnTwo = 1e9;
  for (const pdf::Word& w : words)
    if (w.page == 2) firstOnTwo = std::min(firstOnTwo, w.y);
  EXPECT_LT(firstOnTwo, 300 * kPoint);
}

TEST_F(PrintListCtrlTest, ThousandCharacterCellsKeepAllTheirWords) {
  std::string text;
  for (int i = 0; text.size() < 1000; ++i) text += "w" + std::to_string(i) + " ";
  text.resize(1000);
  if (text.back() == ' ') text.back() = 'z';
  const std::string last = text.substr(text.find_last_of(' ') + 1);
  for (int mode : {1, 2}) {
    list->ClearAll();
    Columns({{"Text", 100}, {"After", 50}});
    Row({text, "Next"});
    ASSERT_TRUE(PrintToFile("big" + std::to_string(mode) + ".pdf", mode));
    const auto words = pdf::Words(pdfPath);
    EXPECT_EQ(1, pdf::Find(words, "w0").page) << mode;
    EXPECT_NE(0, pdf::Find(words, last).page) << mode << " " << last;
    EXPECT_NE(0, pdf::Find(words, "Next").page) << mode;
  }
  // In mode 2 the narrow column makes the cell taller than a page: it goes on over the
  // next one and says so in the log.
  EXPECT_NE(logLines.end(), std::find(logLines.begin(), logLines.end(),
                                      "Printed list: row 1 goes on over page 2"));
}

// A report printed to a file is offered in the documents folder under its name and the
// day's date: XDG's documents folder, else ~/Documents, else the home folder; the name
// reaches the toolkit's print settings.
TEST(PrintFile, OfferedInTheDocumentsFolderUnderTheReportsNameAndDate) {
  TestFolder home;
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.Path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.Sub("config").c_str(), 1);
  const wxDateTime day(17, wxDateTime::Dec, 2026);
  auto offered = [&] {
    return printing::DefaultPdfFile("Parvisto Activity Report", day).utf8_string();
  };
  EXPECT_EQ(home.Path() + "/Parvisto Activity Report 17-12-2026.pdf", offered());
  wxMkdir(home.Sub("Documents"));
  EXPECT_EQ(home.Sub("Documents/Parvisto Activity Report 17-12-2026.pdf"), offered());
  wxMkdir(home.Sub("config"));
  wxMkdir(home.Sub("Papers"));
  {
    std::ofstream dirs(home.Sub("config/user-dirs.dirs"));
    dirs << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  }
  EXPECT_EQ(home.Sub("Papers/Parvisto Activity Report 17-12-2026.pdf"), offered());

  wxPrintData data;
  printing::OfferPdfFile(data, wxString::FromUTF8(offered()));
  using Get = const char* (*)(void*, const char*);
  const auto get = reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "gtk_print_settings_get"));
  ASSERT_NE(nullptr, get);
  auto* native = wxDynamicCast(data.GetNativeData(), wxGtkPrintNativeData);
  ASSERT_NE(nullptr, native);
  const char* uri = get(native->GetPrintConfig(), "output-uri");
  ASSERT_NE(nullptr, uri);
  EXPECT_EQ("file://" + home.Sub("Papers/Parvisto%20Activity%20Report%2017-12-2026.pdf"),
            std::string(uri));
  setenv("HOME", oldHome.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

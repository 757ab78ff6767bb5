#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/prntbase.h>

#include "calllist/ui/CallListPrinter.h"
#include "calllist/ui/ParvistoPView.h"
#include "controls/ui/PrintSupport.h"
#include "core/ui/MainFrame.h"
#include "platform/IniFile.h"
#include "tests/calllist_db/CallListFixture.h"
#include "tests/controls/PdfReader.h"
#include "tests/controls/WxTestEnv.h"

namespace {

std::string Squeeze(const std::string& text) {
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

// The main window on a call list the test fills, printed into PDF files through the
// File menu and the scripted print dialog.
class CallListPrintTest : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    if (HasFatalFailure()) return;
    Doc().SchName = "Hill School";
    frame = new CMainFrame(Doc());
    frame->SetSize(1200, 700);
    frame->Show();
    view = dynamic_cast<CParvistoPView*>(frame->CallList());
    ASSERT_NE(nullptr, view);
  }
  void TearDown() override {
    if (frame) frame->Close(true);
    RunEventLoopFor(20);
    CallListFixture::TearDown();
  }

  // `count` rows of one class, surnames "<cls>_<n>" so that the PDF shows whose row it is.
  void AddRows(int count, const std::string& cls, const std::string& table = "CurrentDay",
               const std::string& status = "Ready to Call") {
    std::string sql = "INSERT INTO " + table +
                      " (RecID, Surname, Forename, Yr, Reg, Yr_Reg, SchoolID, Session, Status" +
                      (table == "CurrentDay" ? "" : ", Date, DateFrom, DateTo") + ") VALUES ";
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      sql += std::string(i ? "," : "") + "('" + cls + n + "', '" + cls + "_" + (i < 10 ? "0" : "") +
             n + "', 'Kim', '9', '" + cls + "', '9 " + cls + "', 5, 'AM', '" + status + "'" +
             (table == "CurrentDay" ? "" : ", '28/02/2024', '01/02/2024', '28/02/2024'") + ")";
    }
    Exec(sql);
  }
  void Refresh(int mode = 0) {
    Doc().m_nDisplayMode = mode;
    Doc().RefreshViews();
  }
  // The File menu's command, answered with a PDF file and a page range.
  std::string PrintThroughMenu(const std::string& name, const std::string& from = "1",
                               const std::string& to = "65535") {
    const std::string path = DriveS(name);
    Prompter().PushFields({{"File", path}, {"FromPage", from}, {"ToPage", to}});
    wxCommandEvent event(wxEVT_MENU, CMainFrame::ToWxId(ID_FILE_PRINT));
    frame->ProcessWindowEvent(event);
    return path;
  }
  // The lines a page takes on the PDF device at the document's point size.
  int LinesPerPage() {
    CCallListPrintout printout(Doc(), view->Model());
    EXPECT_TRUE(printing::PrintToPdf(printout, DriveS("probe.pdf"), 1, 1));
    return printout.Printer().LinesPerPage();
  }
  // The classes of the rows on each page (the prefix of every "<cls>_<n>" surname).
  std::vector<std::set<std::string>> ClassesPerPage(const std::string& path,
                                                    std::multiset<std::string>& rows) {
    std::vector<std::set<std::string>> pages(static_cast<size_t>(pdf::Pages(path)));
    for (const pdf::Word& w : pdf::Words(path)) {
      const size_t bar = w.text.find('_');
      if (bar == std::string::npos || w.page < 1) continue;
      pages[static_cast<size_t>(w.page - 1)].insert(w.text.substr(0, bar));
      rows.insert(w.text);
    }
    return pages;
  }

  CMainFrame* frame = nullptr;
  CParvistoPView* view = nullptr;
};

TEST_F(CallListPrintTest, HeadingOfTheDayTitlesTheWindowAndAnEmptyListSaysSo) {
  Refresh();
  const std::string empty = PrintThroughMenu("empty.pdf");
  // The print dialog, then the message that names the file, which the day log keeps too.
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_EQ(printing::kPrintDialogName, Prompter().Calls()[0].name);
  EXPECT_EQ("The report was printed to the file:\n\n" + empty, Prompter().Calls()[1].text);
  EXPECT_NE(std::string::npos, DayLog().find("The report was printed to " + empty));
  EXPECT_EQ(1, pdf::Pages(empty));
  EXPECT_TRUE(pdf::Landscape(empty));
  const std::string text = Squeeze(pdf::Text(empty));
  EXPECT_NE(std::string::npos,
            text.find("Parvisto Activity Report for 04/03/2024 - Complete to 10:15:00"))
      << text;
  for (const char* expected : {"Hill School", "Page 1", "Surname", "Forename", "Class", "Session",
                               "Status", "Response", "Reason", "Date expected", "No data found"})
    EXPECT_NE(std::string::npos, text.find(expected)) << expected;
  EXPECT_NE(std::string::npos, frame->GetTitle().find("Parvisto Activity Report"));
  EXPECT_EQ("Parvisto Activity Report", Doc().GetTitle());
  EXPECT_NE(std::string::npos, DayLog().find("Printing requested pages From: 1 To: 65535"));
  EXPECT_NE(std::string::npos,
            DayLog().find("Printing pages From: 0 To: 65535 Maxpage: 1. SetMaxPage set to: 1"));

  // Cancel in the dialog prints nothing.
  const size_t calls = Prompter().Calls().size();
  wxCommandEvent event(wxEVT_MENU, CMainFrame::ToWxId(ID_FILE_PRINT));
  frame->ProcessWindowEvent(event);
  EXPECT_EQ(calls + 1, Prompter().Calls().size());
}

// The school's name as the central settings file holds it, in Windows-1252 (as older
// programs write it) or in UTF-8, heads the printed report and stands in the status bar
// whole.
TEST_F(CallListPrintTest, TheSchoolsNameFromTheSettingsFileHeadsTheReportAndTheStatusBar) {
  const std::string name = "St Th\xc3\xa9r\xc3\xa8se School";
  struct Case {
    const char* form;
    std::string stored;
  } cases[] = {{"Windows-1252", "St Th\xe9r\xe8se School"}, {"UTF-8", name}};
  AddRows(1, "7A");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string settings = pv::ProfileFilePath(Doc().GetCentralSettingsPath());
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    std::ofstream(settings, std::ios::binary)
        << "[SETTINGS]\r\nSchName=" << c.stored
        << "\r\nCountry=1\r\nCallMode=1\r\nFiltersetup=1\r\nSchSTD=01632\r\n";
    ASSERT_EQ(1, Doc().ReadCentralSettings());
    Refresh();
    const std::string path = PrintThroughMenu(std::string(c.form) + ".pdf");
    const std::string text = pdf::Text(path, 1);
    EXPECT_NE(std::string::npos, text.find(name)) << text;
    frame->IdlePass();
    EXPECT_EQ(wxString::FromUTF8(name), frame->GetStatusBar()->GetStatusText(1));
    if (std::getenv("PV_SCREENSHOTS") && c.stored != name) {
      RunEventLoopFor(300);
      EXPECT_TRUE(SaveScreenshot(frame, "calllist_school_name_window.png"));
      const char* dir = std::getenv("PV_BINARY_DIR");
      pdf::Run("pdftoppm -png -r 60 -f 1 -l 1 -singlefile '" + path + "' '" +
               std::string(dir ? dir : ".") + "/calllist_school_name_report'");
    }
  }
}

// A school's name as long as a name gets never runs into the report's title: no two words
// of the heading share a place on the page.
TEST_F(CallListPrintTest, ALongSchoolNameLeavesTheTitleClear) {
  AddRows(1, "7A");
  struct Case {
    const char* name;
  } cases[] = {{"Hill School"},
               {"The Very Long Named Saint Bartholomew's Church of England Academy"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc().SchName = c.name;
    Refresh();
    const std::string path = PrintThroughMenu("long-name.pdf");
    std::vector<pdf::Word> words;
    for (const pdf::Word& w : pdf::Words(path))
      if (w.page == 1) words.push_back(w);
    EXPECT_NE(std::string::npos, Squeeze(pdf::Text(path, 1)).find(c.name));
    for (size_t i = 0; i < words.size(); ++i)
      for (size_t j = i + 1; j < words.size(); ++j) {
        const pdf::Word& a = words[i];
        const pdf::Word& b = words[j];
        const bool apart = a.right <= b.x + 0.5 || b.right <= a.x + 0.5 || a.bottom <= b.y + 0.5 ||
                           b.bottom <= a.y + 0.5;
        EXPECT_TRUE(apart) << a.text << " over " << b.text;
      }
  }
}

TEST_F(CallListPrintTest, HistoricReportShowsItsPeriod) {
  AddRows(2, "8C", "ReportWizard");
  Refresh(2);
  const std::string path = PrintThroughMenu("historic.pdf");
  const std::string text = Squeeze(pdf::Text(path));
  EXPECT_NE(std::string::npos,
            text.find("Historic Activity Report From : 01/02/2024 To : 28/02/2024"))
      << text;
  EXPECT_NE(std::string::npos, text.find("8C_00"));
  EXPECT_NE(std::string::npos, frame->GetTitle().find("Historic Activity Report"));
}

// A report the service returned no rows for shows the period chosen in the wizard.
TEST_F(CallListPrintTest, ReportsWithoutRowsShowTheChosenPeriod) {
  Doc().m_tReportFrom = 1231113600;  // 5 January 2009
  Doc().m_tReportTo = 1231459200;    // 9 January 2009
  struct Case {
    int mode;
    const char* title;
  } cases[] = {{2, "Historic Activity Report"},
               {3, "Persistent Parvisto Report"},
               {4, "Check Phone Numbers Report"}};
  for (const Case& c : cases) {
    Refresh(c.mode);
    const std::string path = PrintThroughMenu("empty" + std::to_string(c.mode) + ".pdf");
    const std::string text = Squeeze(pdf::Text(path));
    EXPECT_NE(std::string::npos,
              text.find(std::string(c.title) + " From : 05/01/2009 To : 09/01/2009"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("1970")) << text;
    EXPECT_NE(std::string::npos, text.find("No data found")) << text;
  }
}

// Each text keeps to its column and to its row, whole: a long status, session or name is
// wrapped or made smaller to fit, never shortened nor printed over the next column; a
// character no installed font has prints within its row.
TEST_F(CallListPrintTest, LongTextsWrapOrFitInTheirColumns) {
  AddRows(2, "7Z", "CurrentDay", "Called, no response yet/txt queuing");
  Exec(
      "UPDATE CurrentDay SET Response1 = 'none', Session = 'LATE AM', "
      "Surname = 'Featherstonehaugh-Cholmondeley', Forename = 'Kim "
      "\xF0\x90\x8D\x88\xF0\x9D\x84\x9E' "
      "WHERE RecID = '7Z0'");
  Exec("UPDATE CurrentDay SET Surname = 'Zed' WHERE RecID = '7Z1'");
  Refresh();
  const std::string path = PrintThroughMenu("long.pdf");
  if (const char* shots = std::getenv("PV_SCREENSHOTS_DIR")) {
    std::filesystem::copy_file(path, std::string(shots) + "/calllist_print_long.pdf",
                               std::filesystem::copy_options::overwrite_existing);
  }
  const std::string text = Squeeze(pdf::Text(path));
  EXPECT_EQ(std::string::npos, text.find("...")) << text;
  // The columns' left edges in points: a print unit is a hundredth of the page's width.
  const double u = (7016 / 100) * 72.0 / 600;
  struct Column {
    double left, right;
    std::vector<std::string> words;
  } const columns[] = {
      {u, 15 * u, {"Featherstonehaugh-Cholmondeley"}},
      {27 * u, 32 * u, {"7Z"}},
      {32 * u, 42 * u, {"LATE", "AM"}},
      {42 * u, 55 * u, {"Called,", "no", "response", "yet/txt", "queuing"}},
      {55 * u, 70 * u, {"none"}},
  };
  const std::vector<pdf::Word> words = pdf::Words(path);
  for (const Column& column : columns) {
    for (const std::string& word : column.words) {
      SCOPED_TRACE(word);
      const pdf::Word found = pdf::Find(words, word);
      ASSERT_EQ(1, found.page) << text;
      EXPECT_GE(found.x, column.left - 1);
      EXPECT_LE(found.right, column.right + 1);
    }
  }

  // Between the two rows, under the first row's cells (a row grows to hold what it
  // wraps: its second line, "Further info:", comes below them), nothing but the second
  // row's rule.
  const pdf::Word first = pdf::Find(words, "Further");
  const pdf::Word second = pdf::Find(words, "Zed");
  ASSERT_EQ(1, first.page) << text;
  ASSERT_EQ(1, second.page) << text;
  const pdf::GreyPage page = pdf::Grey(path, 1);
  ASSERT_GT(page.width, 0);
  int inked = 0;
  for (int y = static_cast<int>(first.y); y < static_cast<int>(second.y) - 1; ++y) {
    bool ink = false;
    for (int x = static_cast<int>(15 * u) + 2; x < static_cast<int>(27 * u) - 2; ++x)
      ink = ink || page.At(x, y) < 160;
    inked += ink;
  }
  EXPECT_LE(inked, 3) << "pixel rows inked between the rows";
  // That name keeps its letters, in its own row.
  bool nameInItsRow = false;
  for (const pdf::Word& w : words)
    nameInItsRow = nameInItsRow || (w.text == "Kim" && w.page == 1 && w.bottom <= second.y);
  EXPECT_TRUE(nameInItsRow) << text;
}

// The words of a column (between `left` and `right` points) in reading order, run
// together: a name wrapped over lines comes back whole, and rows that overlapped would
// mix their lines.
std::string ColumnText(const std::vector<pdf::Word>& words, double left, double right) {
  std::vector<pdf::Word> column;
  for (const pdf::Word& w : words)
    if (w.x >= left - 1 && w.right <= right + 1) column.push_back(w);
  std::stable_sort(column.begin(), column.end(), [](const pdf::Word& a, const pdf::Word& b) {
    if (a.page != b.page) return a.page < b.page;
    if (a.y + 1 < b.y || b.y + 1 < a.y) return a.y < b.y;
    return a.x < b.x;
  });
  std::string text;
  for (const pdf::Word& w : column) text += w.text;
  return text;
}

// A long name wraps within its row, which grows, at no size smaller than an office reads;
// on many rows the pages take the taller rows whole.
TEST_F(CallListPrintTest, LongNamesWrapInTheirRowsAtAReadableSize) {
  struct Case {
    const char* alphabet;
    std::string surname;
  } const cases[] = {
      {"Latin with diacritics", "Łukasiewicz-Żółkiewska-Brzęczyszczykiewicz-Ćwikłań"},
      {"Cyrillic", "Константинопольская-Добровольская-Преображенская-Ю"},
      {"Greek", "Παπαδοπούλου-Χριστοδουλοπούλου-Κωνσταντινοπούλου-Ω"},
      {"Chinese",
       "司马欧阳诸葛上官慕容东方皇甫尉迟公孙长孙宇文轩辕令狐钟离端木夏侯南宫百里呼延东郭西门拓跋左"
       "丘第五闻人"},
  };
  const double u = (7016 / 100) * 72.0 / 600;
  int n = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(50u, wxString::FromUTF8(c.surname).length()) << c.alphabet;
    Exec(
        "INSERT INTO CurrentDay (RecID, Surname, Forename, Yr, Reg, Yr_Reg, SchoolID, Session, "
        "Status) VALUES ('L" +
        std::to_string(n++) + "', '" + c.surname +
        "', 'Kim', '9', '9A', '9 9A', 5, 'AM', 'Ready to Call')");
  }
  Refresh();
  const std::string path = PrintThroughMenu("names.pdf");
  if (const char* shots = std::getenv("PV_SCREENSHOTS_DIR"))
    std::filesystem::copy_file(path, std::string(shots) + "/calllist_print_names.pdf",
                               std::filesystem::copy_options::overwrite_existing);
  const std::vector<double> sizes = pdf::FontSizes(path);
  ASSERT_FALSE(sizes.empty());
  EXPECT_GE(*std::min_element(sizes.begin(), sizes.end()), printing::kSmallestPrintPoints - 0.5);
  const std::vector<pdf::Word> words = pdf::Words(path);
  const std::string surnames = ColumnText(words, u, 15 * u);
  for (const Case& c : cases)
    EXPECT_NE(std::string::npos, surnames.find(c.surname)) << c.alphabet << "\n" << surnames;
  // In the list's order (by surname), each name whole before the next begins.
  size_t last = 0;
  for (const CallListLine& line : view->Model().Lines()) {
    const size_t at = surnames.find(line.cells[1]);
    EXPECT_TRUE(at != std::string::npos && at >= last) << line.cells[1] << "\n" << surnames;
    if (at != std::string::npos) last = at + line.cells[1].size();
  }

  // Rows enough for several pages: every one printed once, none past the page's foot.
  Exec("DELETE FROM CurrentDay");
  std::string sql =
      "INSERT INTO CurrentDay (RecID, Surname, Forename, Yr, Reg, Yr_Reg, SchoolID, Session, "
      "Status) VALUES ";
  const int rows = 40;
  for (int i = 0; i < rows; ++i) {
    char forename[8];
    std::snprintf(forename, sizeof forename, "P%02d", i);
    sql += std::string(i ? "," : "") + "('T" + std::to_string(i) + "', '" + cases[i % 4].surname +
           "', '" + forename + "', '9', '9A', '9 9A', 5, 'AM', 'Ready to Call')";
  }
  Exec(sql);
  Refresh();
  const std::string many = PrintThroughMenu("many.pdf");
  const std::vector<pdf::Word> manyWords = pdf::Words(many);
  std::multiset<std::string> forenames;
  for (const pdf::Word& w : manyWords) {
    if (w.text.size() == 3 && w.text[0] == 'P') forenames.insert(w.text);
    EXPECT_LE(w.bottom, 595.3) << w.text << " on page " << w.page;
  }
  EXPECT_EQ(static_cast<size_t>(rows), forenames.size());
  EXPECT_EQ(static_cast<size_t>(rows),
            std::set<std::string>(forenames.begin(), forenames.end()).size());
  EXPECT_GT(pdf::Pages(many), 2);
  const std::string manySurnames = ColumnText(manyWords, u, 15 * u);
  for (const Case& c : cases)
    EXPECT_NE(std::string::npos, manySurnames.find(c.surname)) << c.alphabet;
}

// A pupil who cannot be called has on paper the reason the list gives.
TEST_F(CallListPrintTest, UnableRowsPrintTheReasonTheListShows) {
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, Forename, Yr, Reg, Yr_Reg, SchoolID, Session, "
      "Status) VALUES ('U1', 'Nonumber', 'Kim', '9', '9A', '9 9A', 5, 'AM', 'UNABLE to Call')");
  Refresh();
  ASSERT_EQ(1u, view->Model().LineCount());
  const std::string reason = view->Model().Lines()[0].cells[12];
  ASSERT_FALSE(reason.empty());
  ASSERT_NE("-", reason);
  const std::string path = PrintThroughMenu("unable.pdf");
  const double u = (7016 / 100) * 72.0 / 600;
  const std::string printed = ColumnText(pdf::Words(path), 70 * u, 99 * u);
  std::string expected = reason;
  expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
  EXPECT_NE(std::string::npos, printed.find(expected)) << printed;
}

TEST_F(CallListPrintTest, RowsFillPagesByLinesPerPage) {
  const int lines = LinesPerPage();
  ASSERT_GT(lines, 4);
  struct Case {
    int rows, pages;
  } cases[] = {{lines / 2, 1}, {lines / 2 + 1, 2}};
  int added = 0;
  for (const Case& c : cases) {
    AddRows(c.rows - added, "7A" + std::to_string(c.rows));
    added = c.rows;
    Refresh();
    const std::string path = PrintThroughMenu("rows" + std::to_string(c.rows) + ".pdf");
    EXPECT_EQ(c.pages, pdf::Pages(path)) << c.rows;
    std::multiset<std::string> rows;
    ClassesPerPage(path, rows);
    EXPECT_EQ(static_cast<size_t>(c.rows), rows.size()) << c.rows;
    EXPECT_TRUE(pdf::Landscape(path));
  }
}

TEST_F(CallListPrintTest, ChosenPagesOfFivePrintOnlyThose) {
  const int lines = LinesPerPage();
  AddRows(2 * lines + 1, "7A");
  Refresh();
  const std::string path = PrintThroughMenu("range.pdf", "2", "3");
  ASSERT_EQ(2, pdf::Pages(path));
  EXPECT_NE(std::string::npos, pdf::Text(path, 1).find("Page 2"));
  EXPECT_NE(std::string::npos, pdf::Text(path, 2).find("Page 3"));
  EXPECT_NE(std::string::npos,
            DayLog().find("Printing pages From: 2 To: 3 Maxpage: 5. SetMaxPage set to: 3"));
  // Page 2 starts with the row after the first page's.
  const int perPage = (lines + 1) / 2;
  char first[16];
  std::snprintf(first, sizeof first, "7A_%02d", perPage);
  EXPECT_EQ(1, pdf::Find(pdf::Words(path), first).page) << first;
}

TEST_F(CallListPrintTest, PagePerClassNeverMixesClassesAndHidesCancelledRows) {
  Doc().Collate = 1;
  Doc().ShowCancelled = 1;
  AddRows(3, "9B");
  AddRows(50, "9A");
  // Hidden rows are neither printed nor counted.
  AddRows(4, "9C", "CurrentDay", "Cancelled by user ");
  Refresh();
  const std::string path = PrintThroughMenu("collate.pdf");
  CCallListPrintout probe(Doc(), view->Model());
  ASSERT_TRUE(printing::PrintToPdf(probe, DriveS("collate2.pdf"), 1, 65535));
  const int lines = probe.Printer().LinesPerPage();
  const auto& table = probe.Printer().PageTable();
  ASSERT_FALSE(table.empty());
  EXPECT_EQ("9B", table[0].Text);
  EXPECT_EQ(static_cast<size_t>(1 + (100 + lines - 1) / lines), table.size());

  std::multiset<std::string> rows;
  const auto pages = ClassesPerPage(path, rows);
  EXPECT_EQ(table.size(), pages.size());
  for (size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(1u, pages[p].size()) << "page " << p + 1;
  EXPECT_EQ(53u, rows.size());
  for (const std::string& row : rows) EXPECT_EQ(1u, rows.count(row)) << row;
  EXPECT_EQ(0u, rows.count("9C_00"));
  // The list keeps its own order after the per-class pages.
  EXPECT_EQ("Surname", Doc().GetCurrentDayTable().m_strOrderBy);
}

TEST_F(CallListPrintTest, PreviewOfAThreePageList) {
  const int lines = LinesPerPage();
  AddRows(lines + lines / 2, "7A");
  Refresh();
  wxCommandEvent event(wxEVT_MENU, CMainFrame::ToWxId(ID_FILE_PRINT_PREVIEW));
  frame->ProcessWindowEvent(event);
  RunEventLoopFor(300);
  wxPreviewFrame* preview = nullptr;
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* p = dynamic_cast<wxPreviewFrame*>(w)) preview = p;
  ASSERT_NE(nullptr, preview);
  // The preview lays its pages out when it is idle.
  for (int i = 0; i < 20; ++i) {
    wxTheApp->ProcessIdle();
    RunEventLoopFor(20);
  }
  wxPrintPreviewBase* job = nullptr;
  for (wxWindow* child : preview->GetChildren())
    if (auto* bar = dynamic_cast<wxPreviewControlBar*>(child)) job = bar->GetPrintPreview();
  ASSERT_NE(nullptr, job);
  EXPECT_EQ(3, job->GetMaxPage());
  EXPECT_TRUE(SaveScreenshot(preview, "calllist_print_preview.png"));
  preview->Close(true);
  RunEventLoopFor(50);
}

}  // namespace

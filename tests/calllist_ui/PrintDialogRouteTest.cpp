// File, Print answered in the toolkit's own print dialog: "Print to File" chosen and Print
// pressed, as the office does it. The PDF the dialog writes is read back and laid beside
// the print preview's picture of the same page.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <glib-object.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/gtk/print.h>
#include <wx/image.h>
#include <wx/prntbase.h>

#include "calllist/ui/CallListPrinter.h"
#include "calllist/ui/ParvistoPView.h"
#include "controls/ui/PrintSupport.h"
#include "core/ui/MainFrame.h"
#include "tests/calllist_db/CallListFixture.h"
#include "tests/controls/PdfReader.h"
#include "tests/controls/WxTestEnv.h"

namespace {

namespace fs = std::filesystem;

// The toolkit's calls the answer makes, found in the running program (the test is built
// without the toolkit's headers, as the program is).
template <typename F>
F Gtk(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}
constexpr int kResponseOk = -5;

// The toolkit's print dialog while it is shown, else null.
void* ShownPrintDialog() {
  static const auto toplevels = Gtk<GList* (*)()>("gtk_window_list_toplevels");
  static const auto dialogType = Gtk<GType (*)()>("gtk_print_unix_dialog_get_type");
  static const auto visible = Gtk<gboolean (*)(void*)>("gtk_widget_get_visible");
  GList* windows = toplevels();
  void* dialog = nullptr;
  for (GList* w = windows; w; w = w->next)
    if (G_TYPE_CHECK_INSTANCE_TYPE(w->data, dialogType()) && visible(w->data)) dialog = w->data;
  g_list_free(windows);
  return dialog;
}

// Answers the toolkit's print dialog when it shows: chooses "Print to File" and presses
// Print, the file keeping the name the dialog gives it in the documents folder.
class PrintDialogAnswer {
 public:
  // `file`, when given, is the file the office picks in the dialog's file box.
  explicit PrintDialogAnswer(std::string file = "") : m_file(std::move(file)) {
    m_source = g_timeout_add(50, &PrintDialogAnswer::Poll, this);
  }
  ~PrintDialogAnswer() {
    if (m_source) g_source_remove(m_source);
  }
  bool Shown() const { return m_shown; }
  bool Answered() const { return m_answered; }

 private:
  static gboolean Poll(gpointer self) { return static_cast<PrintDialogAnswer*>(self)->Step(); }
  gboolean Step() {
    static const auto selected =
        Gtk<void* (*)(void*)>("gtk_print_unix_dialog_get_selected_printer");
    static const auto printerName = Gtk<const char* (*)(void*)>("gtk_printer_get_name");
    static const auto hasDetails = Gtk<gboolean (*)(void*)>("gtk_printer_has_details");
    static const auto getSettings = Gtk<void* (*)(void*)>("gtk_print_unix_dialog_get_settings");
    static const auto setSettings =
        Gtk<void (*)(void*, void*)>("gtk_print_unix_dialog_set_settings");
    static const auto setPrinter =
        Gtk<void (*)(void*, const char*)>("gtk_print_settings_set_printer");
    static const auto respond = Gtk<void (*)(void*, int)>("gtk_dialog_response");
    void* dialog = ShownPrintDialog();
    if (!dialog) return G_SOURCE_CONTINUE;
    m_shown = true;
    // "Print to File" is chosen in the printer list, and the file named once its details
    // are in.
    if (!m_chosen) {
      void* settings = getSettings(dialog);
      setPrinter(settings, "Print to File");
      setSettings(dialog, settings);
      g_object_unref(settings);
      m_chosen = true;
      return G_SOURCE_CONTINUE;
    }
    void* printer = selected(dialog);
    if (!printer || std::string(printerName(printer)) != "Print to File" || !hasDetails(printer))
      return G_SOURCE_CONTINUE;
    // The office picks its own file once the file box is there.
    if (!m_file.empty() && !m_filed) {
      void* settings = getSettings(dialog);
      static const auto set =
          Gtk<void (*)(void*, const char*, const char*)>("gtk_print_settings_set");
      gchar* uri = g_filename_to_uri(m_file.c_str(), nullptr, nullptr);
      set(settings, "output-uri", uri);
      g_free(uri);
      setSettings(dialog, settings);
      g_object_unref(settings);
      m_filed = true;
      return G_SOURCE_CONTINUE;
    }
    m_answered = true;
    m_source = 0;
    respond(dialog, kResponseOk);
    return G_SOURCE_REMOVE;
  }

  std::string m_file;
  guint m_source = 0;
  bool m_shown = false, m_chosen = false, m_answered = false, m_filed = false;
};

// The preview's own rendering of a page, as its window draws it at 100 %.
class PreviewPages : public wxGtkPrintPreview {
 public:
  PreviewPages(wxPrintout* preview, wxPrintDialogData* data)
      : wxGtkPrintPreview(preview, nullptr, data) {}
  wxImage Page(int page) {
    int w = 0, h = 0;
    GetPrintout()->GetPageSizePixels(&w, &h);
    int ppiX = 0, ppiY = 0;
    GetPrintout()->GetPPIPrinter(&ppiX, &ppiY);
    wxBitmap bitmap(w * 96 / ppiX, h * 96 / ppiY);
    if (!RenderPageIntoBitmap(bitmap, page)) return wxImage();
    return bitmap.ConvertToImage();
  }
};

// The first and last column (as a share of the width) with ink in them.
std::pair<double, double> InkColumns(const wxImage& image) {
  int first = -1, last = -1;
  for (int x = 0; x < image.GetWidth(); ++x)
    for (int y = 0; y < image.GetHeight(); ++y)
      if (image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128 && image.GetBlue(x, y) < 128) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {double(first) / image.GetWidth(), double(last + 1) / image.GetWidth()};
}

wxImage PdfPage(const std::string& path, int page, int width, const std::string& png) {
  const std::string stem = png.substr(0, png.size() - 4);
  pdf::Run("pdftoppm -png -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) +
           " -scale-to-x " + std::to_string(width) + " -scale-to-y -1 '" + path + "' '" + stem +
           "' 2>/dev/null");
  wxImage image;
  if (fs::exists(png)) image.LoadFile(png, wxBITMAP_TYPE_PNG);
  return image;
}

class PrintDialogRouteTest : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    if (HasFatalFailure()) return;
    // The printers are the toolkit's file printer only, and the documents folder is the
    // test's own.
    setenv("GTK_PRINT_BACKENDS", "file", 1);
    m_home = DriveS("home");
    fs::create_directories(m_home + "/Documents");
    m_oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", m_home.c_str(), 1);
    // Each test starts from the settings of a first print of the day.
    printing::SharedPrintData() = wxPrintData();
    printing::SharedPrintData().SetOrientation(wxLANDSCAPE);
    printing::SharedPrintData().SetPaperId(wxPAPER_A4);
    Doc().SchName = "Hill School";
    Doc().C[13] = 80;
    frame = new CMainFrame(Doc());
    frame->SetSize(1200, 700);
    frame->Show();
    view = dynamic_cast<CParvistoPView*>(frame->CallList());
    ASSERT_NE(nullptr, view);
  }
  void TearDown() override {
    if (frame) frame->Close(true);
    RunEventLoopFor(20);
    setenv("HOME", m_oldHome.c_str(), 1);
    CallListFixture::TearDown();
  }
  void AddRows(int count) {
    std::string sql =
        "INSERT INTO CurrentDay (RecID, Surname, Forename, Yr, Reg, Yr_Reg, SchoolID, Session, "
        "Status, Response1, DateExpected) VALUES ";
    for (int i = 0; i < count; ++i) {
      const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
      sql += std::string(i ? "," : "") + "('R" + n + "', 'Row_" + n +
             "', 'Kim', '9', '9A', '9 9A', 5, 'AM', 'Ready to Call', 'Will be in at noon', 'No "
             "date provided')";
    }
    Exec(sql);
    Doc().m_nDisplayMode = 0;
    Doc().RefreshViews();
  }
  // Makes `folder` the user's documents folder, where the dialog puts "output.pdf".
  void UseDocumentsFolder(const std::string& folder) {
    const std::string config = m_home + "/.config";
    fs::create_directories(config);
    std::FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fprintf(f, "XDG_DOCUMENTS_DIR=\"%s\"\n", folder.c_str());
    std::fclose(f);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    g_reload_user_special_dirs_cache();
  }
  // File, Print with the toolkit's dialog answered; true when the dialog was answered.
  bool PrintThroughDialog(const std::string& file = "") {
    Prompter().PushFields({{"Native", "1"}});
    PrintDialogAnswer answer(file);
    wxCommandEvent event(wxEVT_MENU, CMainFrame::ToWxId(ID_FILE_PRINT));
    frame->ProcessWindowEvent(event);
    RunEventLoopFor(300);
    EXPECT_TRUE(answer.Shown()) << "the print dialog did not show";
    return answer.Answered();
  }

  CMainFrame* frame = nullptr;
  CParvistoPView* view = nullptr;
  std::string m_home, m_oldHome;
};

TEST_F(PrintDialogRouteTest, TheDialogsFileShowsEveryPageWholeAsThePreviewDoes) {
  AddRows(45);
  UseDocumentsFolder(m_home + "/Documents");
  // The dialog offers the report's own name in the documents folder.
  const std::string path =
      printing::DefaultPdfFile(CCallListPrintout(Doc(), view->Model()).GetTitle(),
                               wxDateTime::Now())
          .utf8_string();
  ASSERT_EQ(m_home + "/Documents/", path.substr(0, path.rfind('/') + 1));
  ASSERT_TRUE(PrintThroughDialog());
  ASSERT_TRUE(fs::exists(path)) << path;
  // The office is told where the dialog put the report, and the day log keeps it.
  EXPECT_EQ("The report was printed to the file:\n\n" + path, Prompter().Calls().back().text);
  EXPECT_NE(std::string::npos, DayLog().find("The report was printed to " + path)) << DayLog();
  const int pages = pdf::Pages(path);
  ASSERT_GE(pages, 2);
  EXPECT_TRUE(pdf::Landscape(path));
  for (int page = 1; page <= pages; ++page) {
    const std::string text = pdf::Text(path, page);
    for (const char* heading :
         {"Hill School", "Surname", "Forename", "Class", "Session", "Status", "Response", "Reason",
          "Date expected", "No date provided", "Will be in at noon"})
      EXPECT_NE(std::string::npos, text.find(heading)) << "page " << page << ": " << heading;
    EXPECT_NE(std::string::npos, text.find("Page " + std::to_string(page)))
        << "page " << page << ":\n"
        << text;
  }

  // The preview's page and the printed page put their ink in the same place.
  printing::SharedPrintData().SetOrientation(wxLANDSCAPE);
  wxPrintDialogData data(printing::SharedPrintData());
  PreviewPages preview(new CCallListPrintout(Doc(), view->Model()), &data);
  const fs::path pictures = fs::path(DriveS("pictures"));
  fs::create_directories(pictures);
  for (int page : {1, pages}) {
    const wxImage shown = preview.Page(page);
    ASSERT_TRUE(shown.IsOk());
    const std::string previewPng =
        (pictures / ("preview-" + std::to_string(page) + ".png")).string();
    shown.SaveFile(previewPng, wxBITMAP_TYPE_PNG);
    const wxImage printed =
        PdfPage(path, page, shown.GetWidth(),
                (pictures / ("printed-" + std::to_string(page) + ".png")).string());
    ASSERT_TRUE(printed.IsOk());
    // The two side by side, the preview's on the left, for a person to look at.
    wxImage both(shown.GetWidth() + printed.GetWidth() + 12,
                 std::max(shown.GetHeight(), printed.GetHeight()) + 4);
    both.SetRGB(wxRect(0, 0, both.GetWidth(), both.GetHeight()), 128, 128, 128);
    both.Paste(shown, 2, 2);
    both.Paste(printed, shown.GetWidth() + 10, 2);
    both.SaveFile(
        (pictures / ("preview-and-dialog-page-" + std::to_string(page) + ".png")).string(),
        wxBITMAP_TYPE_PNG);
    const auto inkShown = InkColumns(shown);
    const auto inkPrinted = InkColumns(printed);
    EXPECT_NEAR(inkShown.first, inkPrinted.first, 0.01) << "left edge, page " << page;
    EXPECT_NEAR(inkShown.second, inkPrinted.second, 0.01) << "right edge, page " << page;
    EXPECT_LT(inkPrinted.second, 0.995) << "page " << page;
  }
  if (const char* keep = std::getenv("PV_PRINT_PICTURES")) {
    fs::create_directories(keep);
    for (const auto& entry : fs::directory_iterator(pictures))
      fs::copy_file(entry.path(), fs::path(keep) / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
  }
}

}  // namespace

namespace {

// A documents folder that cannot be written (a file stands where its parent should be):
// the office is told in words that the report was not printed, and no file is left.
TEST_F(PrintDialogRouteTest, AFolderThatCannotBeWrittenIsSaidAndLeavesNoFile) {
  AddRows(3);
  const std::string blocker = m_home + "/not-a-folder";
  {
    std::FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
  }
  UseDocumentsFolder(blocker + "/Documents");
  // The report's file is offered in the home folder, which a file stands in for.
  setenv("HOME", blocker.c_str(), 1);
  ASSERT_TRUE(PrintThroughDialog());
  RunEventLoopFor(200);
  EXPECT_TRUE(fs::is_regular_file(blocker));
  std::string said;
  for (const auto& call : Prompter().Calls()) said += call.kind + ": " + call.text + "\n";
  EXPECT_NE(std::string::npos, said.find("could not be printed")) << said;
  EXPECT_NE(std::string::npos, said.find("not-a-folder")) << said;
  // and to pick another.
  EXPECT_NE(std::string::npos, said.find("choose another folder")) << said;
  // The day log keeps what was said, on one line.
  const std::string log = DayLog();
  const size_t line = log.find("The report could not be printed: The file ");
  ASSERT_NE(std::string::npos, line) << log;
  const std::string logged = log.substr(line, log.find("\r\n", line) - line);
  EXPECT_NE(std::string::npos, logged.find("could not be written")) << logged;
}

}  // namespace

namespace {

// What the toolkit's print dialog shows on its own, a moment after it opened with its
// printers listed: its printer, whether Print can be pressed, and the labels of its file
// box. Then Cancel.
class PrintDialogLook {
 public:
  PrintDialogLook() { m_source = g_timeout_add(50, &PrintDialogLook::Poll, this); }
  ~PrintDialogLook() {
    if (m_source) g_source_remove(m_source);
  }
  bool shown = false;
  std::string printer;
  bool printEnabled = false;
  std::vector<std::string> labels;

 private:
  static gboolean Poll(gpointer self) { return static_cast<PrintDialogLook*>(self)->Step(); }
  static void Labels(void* widget, std::vector<std::string>& out) {
    static const auto labelType = Gtk<GType (*)()>("gtk_label_get_type");
    static const auto containerType = Gtk<GType (*)()>("gtk_container_get_type");
    static const auto getText = Gtk<const char* (*)(void*)>("gtk_label_get_text");
    static const auto forall =
        Gtk<void (*)(void*, void (*)(void*, void*), void*)>("gtk_container_forall");
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, labelType())) {
      out.push_back(getText(widget) ? getText(widget) : "");
    } else if (G_TYPE_CHECK_INSTANCE_TYPE(widget, containerType())) {
      forall(
          widget,
          [](void* child, void* list) {
            Labels(child, *static_cast<std::vector<std::string>*>(list));
          },
          &out);
    }
  }
  gboolean Step() {
    static const auto selected =
        Gtk<void* (*)(void*)>("gtk_print_unix_dialog_get_selected_printer");
    static const auto printerName = Gtk<const char* (*)(void*)>("gtk_printer_get_name");
    static const auto forResponse =
        Gtk<void* (*)(void*, int)>("gtk_dialog_get_widget_for_response");
    static const auto sensitive = Gtk<gboolean (*)(void*)>("gtk_widget_is_sensitive");
    static const auto respond = Gtk<void (*)(void*, int)>("gtk_dialog_response");
    void* dialog = ShownPrintDialog();
    if (!dialog) return G_SOURCE_CONTINUE;
    if (!shown) m_since = std::chrono::steady_clock::now();
    shown = true;
    // The printers come in a moment after the dialog shows; a second is left for them.
    if (std::chrono::steady_clock::now() - m_since < std::chrono::seconds(2))
      return G_SOURCE_CONTINUE;
    void* chosen = selected(dialog);
    printer = chosen ? printerName(chosen) : "";
    void* print = forResponse(dialog, kResponseOk);
    printEnabled = print && sensitive(print);
    Labels(dialog, labels);
    m_source = 0;
    respond(dialog, -6);  // Cancel
    return G_SOURCE_REMOVE;
  }

  guint m_source = 0;
  std::chrono::steady_clock::time_point m_since;
};

// Where no printer is set up, the dialog starts on "Print to File", so that Print can be
// pressed, and its file box shows the report's file name whole.
TEST_F(PrintDialogRouteTest, WithoutPrintersTheDialogStartsOnTheFileWithItsNameWhole) {
  AddRows(3);
  UseDocumentsFolder(m_home + "/Documents");
  Prompter().PushFields({{"Native", "1"}});
  PrintDialogLook look;
  wxCommandEvent event(wxEVT_MENU, CMainFrame::ToWxId(ID_FILE_PRINT));
  frame->ProcessWindowEvent(event);
  RunEventLoopFor(300);
  ASSERT_TRUE(look.shown) << "the print dialog did not show";
  EXPECT_EQ("Print to File", look.printer);
  EXPECT_TRUE(look.printEnabled);
  const CCallListPrintout printout(Doc(), view->Model());
  const std::string name =
      printing::DefaultPdfFile(printout.GetTitle(), wxDateTime::Now()).AfterLast('/').utf8_string();
  std::string all;
  for (const std::string& label : look.labels) all += "[" + label + "] ";
  for (const std::string& label : look.labels)
    EXPECT_NE(0u, label.rfind("...", 0)) << "a cut name: " << label;
  EXPECT_NE(std::string::npos, all.find("[" + name + "]")) << name << " in " << all;
}

}  // namespace

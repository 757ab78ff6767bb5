#include "controls/ui/PrintSupport.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <dlfcn.h>
#include <glib-object.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <wx/bitmap.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/dcprint.h>
#include <wx/display.h>
#include <wx/graphics.h>
#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/gtk/print.h>
#include <wx/printdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "platform/ui/WxPrompter.h"

namespace printing {

const char* const kPrintDialogName = "CPrintDialog";
const char* const kFilePrinter = "Print to File";

namespace {

// Landscape A4 in points, and the resolution the PDF pages are laid out at.
constexpr double kPdfWidthPoints = 841.89;
constexpr double kPdfHeightPoints = 595.28;
constexpr int kPdfWidthUnits = 7016;
constexpr int kPdfHeightUnits = 4961;

// The height of a line of the face per unit of em, as the toolkit measures it at its own
// resolution: the DCs differ in how they size fonts, not in the face's proportions.
double LineHeightPerEm(const wxString& face) {
  wxBitmap bitmap(8, 8);
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(wxFontInfo(100).FaceName(face)));
  const double ppi = dc.GetPPI().y > 0 ? dc.GetPPI().y : 96;
  const double ratio = dc.GetCharHeight() * 72.0 / (100.0 * ppi);
  return ratio > 0.8 && ratio < 2.0 ? ratio : 1.15;
}

// Clips drawing to a rectangle for its lifetime. A wxGCDC over the PDF surface has no
// size of its own, and its DestroyClippingRegion would clip everything after it away:
// there the graphics context's saved state is used instead.
class Clip {
 public:
  Clip(wxDC& dc, const wxRect& rect) : m_dc(dc) {
    auto* gcdc = dynamic_cast<wxGCDC*>(&dc);
    m_gc = gcdc ? gcdc->GetGraphicsContext() : nullptr;
    if (m_gc) {
      m_gc->PushState();
      m_gc->Clip(rect.x, rect.y, rect.width, rect.height);
    } else {
      dc.SetClippingRegion(rect);
    }
  }
  ~Clip() {
    if (m_gc)
      m_gc->PopState();
    else
      m_dc.DestroyClippingRegion();
  }
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

 private:
  wxDC& m_dc;
  wxGraphicsContext* m_gc;
};

int IntField(std::map<std::string, std::string>& fields, const char* key, int fallback) {
  auto it = fields.find(key);
  if (it == fields.end() || it->second.empty()) return fallback;
  return std::atoi(it->second.c_str());
}

}  // namespace

void CPvPrintout::WithDC(const std::function<void(wxDC&)>& layOut) {
  if (wxDC* dc = GetDC()) {
    layOut(*dc);
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  {
    wxGCDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr));
    SetDC(&dc);
    layOut(dc);
    SetDC(nullptr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

wxSize CPvPrintout::ScaleToUnits(wxDC& dc) {
  int pageWidth = 0, pageHeight = 0, ppiX = 0, ppiY = 0;
  GetPageSizePixels(&pageWidth, &pageHeight);
  GetPPIPrinter(&ppiX, &ppiY);
  if (ppiX <= 0 || ppiY <= 0) ppiX = ppiY = kUnitsPerInch;
  if (pageWidth <= 0 || pageHeight <= 0) {
    pageWidth = kPdfWidthUnits * ppiX / kUnitsPerInch;
    pageHeight = kPdfHeightUnits * ppiY / kUnitsPerInch;
  }
  int dcWidth = 0, dcHeight = 0;
  dc.GetSize(&dcWidth, &dcHeight);
  if (dcWidth <= 0 || dcHeight <= 0) {
    dcWidth = pageWidth;
    dcHeight = pageHeight;
  }
  // The toolkit's printer page starts where its own margins and the wrapper's undoing of
  // them leave it, which on a landscape page is not the paper's corner: the page would
  // be pushed right and cut. The layout is for the whole paper, as the preview and the
  // PDF files show it, so the page starts at the corner of the surface it is printed on.
  if (dc.IsKindOf(wxCLASSINFO(wxPrinterDC))) {
    if (auto* cr = static_cast<cairo_t*>(dc.GetHandle())) {
      cairo_matrix_t m;
      cairo_get_matrix(cr, &m);
      if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0 && (m.x0 != 0 || m.y0 != 0))
        cairo_translate(cr, -m.x0 / m.xx, -m.y0 / m.yy);
    }
  }
  dc.SetDeviceOrigin(0, 0);
  dc.SetLogicalOrigin(0, 0);
  dc.SetUserScale(double(dcWidth) / pageWidth * ppiX / kUnitsPerInch,
                  double(dcHeight) / pageHeight * ppiY / kUnitsPerInch);
  return wxSize(static_cast<int>(static_cast<long long>(pageWidth) * kUnitsPerInch / ppiX),
                static_cast<int>(static_cast<long long>(pageHeight) * kUnitsPerInch / ppiY));
}

wxPrintData& SharedPrintData() {
  static wxPrintData data = [] {
    wxPrintData d;
    d.SetOrientation(wxLANDSCAPE);
    d.SetPaperId(wxPAPER_A4);
    return d;
  }();
  return data;
}

wxFont MakeFont(wxDC& dc, double points, const wxString& face) {
  static const double perEm = LineHeightPerEm("Arial");
  const double ratio = face == "Arial" ? perEm : LineHeightPerEm(face);
  const wxFont old = dc.GetFont();
  dc.SetFont(wxFont(wxFontInfo(100).FaceName(face)));
  const int reference = dc.GetCharHeight();
  if (old.IsOk()) dc.SetFont(old);
  const double wanted = points * kUnitsPerInch / 72.0 * ratio;
  const double size = reference > 0 ? 100.0 * wanted / reference : points;
  return wxFont(wxFontInfo(size).FaceName(face));
}

void DrawLine(wxDC& dc, const wxString& text, const wxRect& rect, bool centred) {
  if (rect.width <= 0 || rect.height <= 0) return;
  Clip clip(dc, rect);
  int x = rect.x;
  if (centred) x = rect.x + (rect.width - dc.GetTextExtent(text).x) / 2;
  dc.DrawText(text, x, rect.y);
}

std::vector<wxString> WrapText(wxDC& dc, const wxString& text, int width) {
  std::vector<wxString> lines;
  wxString line;
  auto fits = [&](const wxString& s) { return dc.GetTextExtent(s).x <= width; };
  auto addWord = [&](wxString word) {
    const wxString joined = line.empty() ? word : line + " " + word;
    if (fits(joined)) {
      line = joined;
      return;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    // A word wider than the line is cut where it stops fitting.
    while (!word.empty() && !fits(word)) {
      size_t n = 1;
      while (n < word.length() && fits(word.Left(n + 1))) ++n;
      lines.push_back(word.Left(n));
      word = word.Mid(n);
    }
    line = word;
  };
  wxString word;
  for (wxUniChar c : text) {
    if (c == ' ' || c == '\n') {
      if (!word.empty()) addWord(word);
      word.clear();
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      }
    } else {
      word += c;
    }
  }
  if (!word.empty()) addWord(word);
  if (!line.empty()) lines.push_back(line);
  return lines;
}

int DrawWrapped(wxDC& dc, const wxString& text, const wxRect& rect) {
  const std::vector<wxString> lines = WrapText(dc, text, rect.width);
  const int lineHeight = dc.GetCharHeight();
  if (rect.width > 0 && rect.height > 0) {
    Clip clip(dc, rect);
    int y = rect.y;
    for (const wxString& line : lines) {
      dc.DrawText(line, rect.x, y);
      y += lineHeight;
    }
  }
  return static_cast<int>(lines.size()) * lineHeight;
}

namespace {

// The height above the baseline of the DC's font, measured on letters every font has.
int Ascent(wxDC& dc) {
  wxCoord width = 0, height = 0, descent = 0;
  dc.GetTextExtent("Xg", &width, &height, &descent);
  return height - descent;
}

// The DC's font at `scale` of `font`'s size, made a little smaller still while any of
// `lines` is wider than `room` or the lines together are higher (fonts do not shrink
// exactly in proportion), never below `smallest` of it. False when it does not fit there.
bool SetScaledFont(wxDC& dc, const wxFont& font, double scale, double smallest,
                   const std::vector<wxString>& lines, const wxSize& room) {
  const double floor = font.GetFractionalPointSize() * smallest;
  double points = std::max(font.GetFractionalPointSize() * scale, floor);
  for (;;) {
    wxFont smaller = font;
    smaller.SetFractionalPointSize(points);
    dc.SetFont(smaller);
    int height = 0;
    bool fits = true;
    for (const wxString& line : lines) {
      const wxSize size = dc.GetTextExtent(line);
      fits = fits && size.x <= room.x;
      height += size.y;
    }
    if (fits && height <= room.y) return true;
    if (points <= floor) return false;
    points = std::max(points * 0.95, floor);
  }
}

}  // namespace

int DrawFitted(wxDC& dc, const wxString& text, const wxRect& rect, double smallest, bool draw) {
  if (rect.width <= 0 || rect.height <= 0) return rect.height;
  // A character that no font has is drawn as a box that may be far higher than a line:
  // the text's own height counts as well as its width.
  const wxSize size = dc.GetTextExtent(text);
  if (size.x <= rect.width && size.y <= rect.height) {
    if (draw) {
      Clip clip(dc, rect);
      dc.DrawText(text, rect.x, rect.y);
    }
    return rect.height;
  }
  smallest = std::clamp(smallest, 0.1, 1.0);
  const wxFont font = dc.GetFont();
  const int ascent = Ascent(dc);
  const double oneLine =
      std::min(double(rect.width) / std::max(1, size.x), double(rect.height) / std::max(1, size.y));
  int height = rect.height;
  if (SetScaledFont(dc, font, oneLine, smallest, {text}, rect.GetSize())) {
    if (draw) {
      Clip clip(dc, rect);
      // On the baseline of the row's other cells, when the text is no higher than a line.
      const int y = size.y <= rect.height ? rect.y + ascent - Ascent(dc) : rect.y;
      dc.DrawText(text, rect.x, y);
    }
  } else {
    // Too long for one line at the smallest size: at that size over as many lines as it
    // takes, below one another in the column.
    wxFont small = font;
    small.SetFractionalPointSize(font.GetFractionalPointSize() * smallest);
    dc.SetFont(small);
    std::vector<std::pair<wxString, int>> lines;
    int total = 0;
    for (const wxString& line : WrapText(dc, text, rect.width)) {
      const int lineHeight = std::max(dc.GetTextExtent(line).y, dc.GetCharHeight());
      lines.emplace_back(line, lineHeight);
      total += lineHeight;
    }
    height = std::max(rect.height, total);
    if (draw) {
      Clip clip(dc, wxRect(rect.x, rect.y, rect.width, height));
      int y = rect.y;
      for (const auto& [line, lineHeight] : lines) {
        dc.DrawText(line, rect.x, y);
        y += lineHeight;
      }
    }
  }
  dc.SetFont(font);
  return height;
}

bool PrintToPdf(CPvPrintout& printout, const std::string& path, int from, int to) {
  cairo_surface_t* surface =
      cairo_pdf_surface_create(path.c_str(), kPdfWidthPoints, kPdfHeightPoints);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 72.0 / kUnitsPerInch, 72.0 / kUnitsPerInch);
  wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
  auto pageDc = [&] {
    return std::make_unique<wxGCDC>(renderer->CreateContextFromNativeContext(cr));
  };

  printout.SetPPIScreen(96, 96);
  printout.SetPPIPrinter(kUnitsPerInch, kUnitsPerInch);
  printout.SetPageSizePixels(kPdfWidthUnits, kPdfHeightUnits);
  printout.SetPaperRectPixels(wxRect(0, 0, kPdfWidthUnits, kPdfHeightUnits));
  printout.SetPageSizeMM(297, 210);
  printout.SetRequestedPages(from, to);

  int pages = 0;
  {
    auto dc = pageDc();
    printout.SetDC(dc.get());
    printout.OnPreparePrinting();
    int minPage = 1, maxPage = 1, fromPage = 1, toPage = 1;
    printout.GetPageInfo(&minPage, &maxPage, &fromPage, &toPage);
    printout.OnBeginPrinting();
    if (printout.OnBeginDocument(fromPage, toPage)) {
      printout.SetDC(nullptr);
      for (int page = fromPage; page <= toPage && printout.HasPage(page); ++page) {
        auto pdc = pageDc();
        printout.SetDC(pdc.get());
        const bool more = printout.OnPrintPage(page);
        printout.SetDC(nullptr);
        pdc.reset();
        cairo_show_page(cr);
        ++pages;
        if (!more) break;
      }
      printout.SetDC(dc.get());
      printout.OnEndDocument();
    }
    printout.OnEndPrinting();
    printout.SetDC(nullptr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written && pages > 0;
}

wxString DefaultPdfFile(const wxString& title, const wxDateTime& day) {
  const wxString home = wxGetHomeDir();
  wxString folder = wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Documents);
  if (folder.empty() || folder == home || !wxDirExists(folder))
    folder = wxDirExists(home + "/Documents") ? home + "/Documents" : home;
  wxString name = title.empty() ? wxString("Parvisto report") : title;
  name.Replace("/", " ");
  return folder + "/" + name + " " + day.Format("%d-%m-%Y") + ".pdf";
}

void OfferPdfFile(wxPrintData& data, const wxString& path) {
  // The toolkit's print dialog takes its "Print to File" name from the output address of
  // the print settings, which the wrapper does not reach; the calls are the toolkit's own,
  // found in the running program.
  using SetText = void (*)(GtkPrintSettings*, const char*, const char*);
  using ToUri = char* (*)(const char*, const char*, void**);
  using Free = void (*)(void*);
  static const auto set = reinterpret_cast<SetText>(dlsym(RTLD_DEFAULT, "gtk_print_settings_set"));
  static const auto uri = reinterpret_cast<ToUri>(dlsym(RTLD_DEFAULT, "g_filename_to_uri"));
  static const auto release = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
  data.ConvertToNative();
  auto* native = wxDynamicCast(data.GetNativeData(), wxGtkPrintNativeData);
  if (!native || !native->GetPrintConfig() || !set || !uri || !release) return;
  char* address = uri(path.utf8_str(), nullptr, nullptr);
  if (!address) return;
  set(native->GetPrintConfig(), "output-uri", address);
  release(address);
}

namespace {

// The file a print job went to when the toolkit's dialog printed to a file, else empty.
wxString PrintedFile(const wxPrintData& data) {
  using GetText = const char* (*)(GtkPrintSettings*, const char*);
  using FromUri = char* (*)(const char*, char**, void**);
  using Free = void (*)(void*);
  static const auto get = reinterpret_cast<GetText>(dlsym(RTLD_DEFAULT, "gtk_print_settings_get"));
  static const auto path = reinterpret_cast<FromUri>(dlsym(RTLD_DEFAULT, "g_filename_from_uri"));
  static const auto release = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
  auto* native = wxDynamicCast(data.GetNativeData(), wxGtkPrintNativeData);
  if (!native || !native->GetPrintConfig() || !get || !path || !release) return {};
  const char* printer = get(native->GetPrintConfig(), "printer");
  const char* address = get(native->GetPrintConfig(), "output-uri");
  if (!printer || std::string(printer) != kFilePrinter || !address) return {};
  char* name = path(address, nullptr, nullptr);
  if (!name) return {};
  const wxString file = wxString::FromUTF8(name);
  release(name);
  return file;
}

}  // namespace

namespace {

// Whether the toolkit knows a printer other than its file printer; the printers are
// asked for and waited for.
bool HasRealPrinter() {
  using PrinterFunc = int (*)(void*, void*);
  using Enumerate = void (*)(PrinterFunc, void*, void (*)(void*), int);
  using IsVirtual = int (*)(void*);
  static const auto enumerate =
      reinterpret_cast<Enumerate>(dlsym(RTLD_DEFAULT, "gtk_enumerate_printers"));
  static const auto isVirtual =
      reinterpret_cast<IsVirtual>(dlsym(RTLD_DEFAULT, "gtk_printer_is_virtual"));
  if (!enumerate || !isVirtual) return true;
  struct Seen {
    IsVirtual isVirtual;
    bool real = false;
  } seen{isVirtual};
  enumerate(
      [](void* printer, void* data) -> int {
        auto* s = static_cast<Seen*>(data);
        s->real = s->real || !s->isVirtual(printer);
        return s->real;  // stop once one is found
      },
      &seen, nullptr, 1);
  return seen.real;
}

}  // namespace

namespace {

// Shows the file's name whole in the toolkit's print dialog while it is open: the dialog
// cuts a long name in its file box to its last letters after "...".
class WholeFileName {
 public:
  WholeFileName() { m_source = g_timeout_add(100, &WholeFileName::Poll, nullptr); }
  ~WholeFileName() {
    if (m_source) g_source_remove(m_source);
  }
  WholeFileName(const WholeFileName&) = delete;
  WholeFileName& operator=(const WholeFileName&) = delete;

 private:
  template <typename F>
  static F Gtk(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
  }
  static int Poll(void*) {
    static const auto toplevels = Gtk<GList* (*)()>("gtk_window_list_toplevels");
    static const auto dialogType = Gtk<GType (*)()>("gtk_print_unix_dialog_get_type");
    static const auto visible = Gtk<int (*)(void*)>("gtk_widget_get_visible");
    static const auto settingsOf = Gtk<void* (*)(void*)>("gtk_print_unix_dialog_get_settings");
    static const auto get = Gtk<const char* (*)(void*, const char*)>("gtk_print_settings_get");
    static const auto fromUri = Gtk<char* (*)(const char*, char**, void**)>("g_filename_from_uri");
    if (!toplevels || !dialogType || !visible || !settingsOf || !get || !fromUri)
      return G_SOURCE_REMOVE;
    GList* windows = toplevels();
    for (GList* w = windows; w; w = w->next) {
      if (!G_TYPE_CHECK_INSTANCE_TYPE(w->data, dialogType()) || !visible(w->data)) continue;
      void* settings = settingsOf(w->data);
      const char* address = settings ? get(settings, "output-uri") : nullptr;
      if (char* path = address ? fromUri(address, nullptr, nullptr) : nullptr) {
        const std::string name = wxFileName(wxString::FromUTF8(path)).GetFullName().utf8_string();
        g_free(path);
        ShowWhole(w->data, name);
      }
      if (settings) g_object_unref(settings);
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
  }
  // Every label in `widget` that shows the end of `name` after "..." shows all of it.
  static void ShowWhole(void* widget, const std::string& name) {
    static const auto labelType = Gtk<GType (*)()>("gtk_label_get_type");
    static const auto containerType = Gtk<GType (*)()>("gtk_container_get_type");
    static const auto getText = Gtk<const char* (*)(void*)>("gtk_label_get_text");
    static const auto setText = Gtk<void (*)(void*, const char*)>("gtk_label_set_text");
    static const auto forall =
        Gtk<void (*)(void*, void (*)(void*, void*), void*)>("gtk_container_forall");
    if (!labelType || !containerType || !getText || !setText || !forall) return;
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, labelType())) {
      const std::string shown = getText(widget) ? getText(widget) : "";
      const std::string kCut = "...";
      if (shown.size() > kCut.size() && shown.compare(0, kCut.size(), kCut) == 0 &&
          name.size() >= shown.size() - kCut.size() &&
          name.compare(name.size() - (shown.size() - kCut.size()), std::string::npos, shown,
                       kCut.size(), std::string::npos) == 0)
        setText(widget, name.c_str());
      return;
    }
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, containerType()))
      forall(
          widget,
          [](void* child, void* whole) {
            ShowWhole(child, *static_cast<const std::string*>(whole));
          },
          const_cast<std::string*>(&name));
  }

  unsigned m_source = 0;
};

}  // namespace

void ChooseFilePrinterWithoutPrinters(wxPrintData& data) {
  if (data.GetPrinterName().empty() && !HasRealPrinter()) data.SetPrinterName(kFilePrinter);
}

namespace {

// The office is told where a report printed to a file went: a print dialog's default
// place is not where anyone looks.
bool SayPrintedTo(const std::string& path, pv::IPrompter& prompter,
                  const std::function<void(const std::string&)>& log) {
  if (log) log("The report was printed to " + path);
  prompter.MessageBox("The report was printed to the file:\n\n" + path, "Parvisto",
                      MB_OK | MB_ICONINFORMATION);
  return true;
}

}  // namespace

bool RunPrintJob(CPvPrintout* printout, pv::IPrompter& prompter, wxWindow* parent,
                 const std::function<void(const std::string&)>& log) {
  std::unique_ptr<CPvPrintout> owned(printout);
  std::map<std::string, std::string> fields{
      {"DocName", printout->GetTitle().utf8_string()},
      {"MinPage", std::to_string(1)},
      {"MaxPage", std::to_string(printout->RequestedToPage())},
      {"FromPage", std::to_string(printout->RequestedFromPage())},
      {"ToPage", std::to_string(printout->RequestedToPage())}};
  if (prompter.RunDialog(kPrintDialogName, fields) != IDOK) return false;
  const int from = IntField(fields, "FromPage", 1);
  const int to = IntField(fields, "ToPage", 0xFFFF);
  const std::string file = fields.count("File") ? fields["File"] : std::string();
  if (!file.empty())
    return PrintToPdf(*printout, file, from, to) && SayPrintedTo(file, prompter, log);

  printout->SetRequestedPages(from, to);
  SharedPrintData().SetOrientation(wxLANDSCAPE);
  // Without a printer the dialog's Print stays greyed until a printer is picked: the file
  // printer is picked already.
  ChooseFilePrinterWithoutPrinters(SharedPrintData());
  // Printed to a file, the report goes to the documents folder under its name and date.
  OfferPdfFile(SharedPrintData(), DefaultPdfFile(printout->GetTitle(), wxDateTime::Now()));
  wxPrintDialogData data(SharedPrintData());
  wxPrinter printer(&data);
  const bool native = fields.count("Native") && fields["Native"] == "1";
  // The toolkit tells a failed print (a file that cannot be written, a printer gone)
  // through the log, often without a reason; the office is told in the program's words
  // instead, naming the file when the print went to one.
  class Collect : public wxLog {
   public:
    wxString text;

   protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
      if (level <= wxLOG_Warning) text += (text.empty() ? "" : "\n") + msg;
    }
  };
  Collect collect;
  wxLog* const old = wxLog::SetActiveTarget(&collect);
  bool printed = false;
  {
    WholeFileName wholeName;
    printed = printer.Print(parent, printout, native);
  }
  wxLog::SetActiveTarget(old);
  if (!printed && wxPrinter::GetLastError() != wxPRINTER_ERROR) return false;  // cancelled
  wxString failure = printed ? wxString() : collect.text;
  // Printed to a file, the file must be there: the toolkit can lose a file it could not
  // write without a word.
  const wxString printedFile = PrintedFile(printer.GetPrintDialogData().GetPrintData());
  if (!printedFile.empty() && !wxFileExists(printedFile)) {
    failure = "The file " + printedFile + " could not be written";
    const wxString folder = wxFileName(printedFile).GetPath();
    if (!wxDirExists(folder) || !wxIsWritable(folder))
      failure += ": the folder " + folder +
                 " cannot be written.\n\nPlease print again and choose another folder in the "
                 "print dialog's File box";
  }
  if (!printed || !failure.empty()) {
    if (log) {
      wxString line = failure;
      line.Replace("\n", " - ");
      log("The report could not be printed" +
          (line.empty() ? std::string() : ": " + line.utf8_string()));
    }
    prompter.MessageBox("The report could not be printed" +
                            (failure.empty() ? std::string(".") : ":\n\n" + failure.utf8_string()),
                        "Parvisto", MB_OK | MB_ICONERROR);
    return false;
  }
  SharedPrintData() = printer.GetPrintDialogData().GetPrintData();
  return printedFile.empty() || SayPrintedTo(printedFile.utf8_string(), prompter, log);
}

bool ShowPrintPreview(CPvPrintout* preview, CPvPrintout* print, wxWindow* parent,
                      const wxString& title) {
  SharedPrintData().SetOrientation(wxLANDSCAPE);
  wxPrintDialogData data(SharedPrintData());
  auto* job = new wxPrintPreview(preview, print, &data);
  if (!job->IsOk()) {
    delete job;
    return false;
  }
  // As large as suits the pages, but never beyond the screen it opens on.
  const int display = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
  const wxRect screen =
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  const wxSize size(std::min(1100, screen.width), std::min(800, screen.height));
  auto* frame = new wxPreviewFrame(
      job, parent, title,
      wxPoint(screen.x + (screen.width - size.x) / 2, screen.y + (screen.height - size.y) / 2),
      size);
  frame->Initialize();
  frame->Show();
  return true;
}

void RegisterPrintDialog(pv::CWxPrompter& prompter) {
  prompter.RegisterDialog(kPrintDialogName,
                          [](wxWindow*, std::map<std::string, std::string>& fields) {
                            fields["Native"] = "1";
                            return static_cast<int>(IDOK);
                          });
}

void RunPrintSetup(wxWindow* parent) {
  wxPageSetupDialogData data(SharedPrintData());
  wxPageSetupDialog dialog(parent, &data);
  if (dialog.ShowModal() != wxID_OK) return;
  SharedPrintData() = dialog.GetPageSetupDialogData().GetPrintData();
  // The reports are laid out for landscape pages whatever was chosen.
  SharedPrintData().SetOrientation(wxLANDSCAPE);
}

}  // namespace printing

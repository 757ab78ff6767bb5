// What every printed report of the program shares: a printout whose drawing is in units
// of 1/600 inch on any device, Arial sized by points on that scale, the printer settings
// of "Print Setup...", and the print flow: the print dialog through the prompter, then
// the printer or a PDF file, and the print preview window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/cmndata.h>
#include <wx/datetime.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/print.h>

#include "platform/Prompter.h"

namespace pv {
class CWxPrompter;
}

namespace printing {

// The fixed positions of the layouts are in these units, so that they mean on a PDF or
// a low-resolution printer what they mean on a 600 dpi printer.
constexpr int kUnitsPerInch = 600;
// The print dialog asked through the prompter. Fields in: "DocName", "MinPage", "MaxPage",
// "FromPage", "ToPage". Fields out: "FromPage", "ToPage" and either "File" (render into
// that PDF file) or "Native" (the toolkit's own print dialog takes over: it cannot be
// shown apart from its print run on this platform).
extern const char* const kPrintDialogName;

// A printout of the program. The print run tells it the pages the dialog asked for
// before it prepares; a last page of 2000 or more stands for all pages.
class CPvPrintout : public wxPrintout {
 public:
  explicit CPvPrintout(const wxString& title) : wxPrintout(title) {}
  void SetRequestedPages(int from, int to) {
    m_nFromPage = from;
    m_nToPage = to;
  }
  int RequestedFromPage() const { return m_nFromPage; }
  int RequestedToPage() const { return m_nToPage; }

 protected:
  // Runs `layOut` on the printout's DC, or, before the print run has given one (the
  // preview asks for its pages first), on a DC made for measuring only.
  void WithDC(const std::function<void(wxDC&)>& layOut);
  // Scales the printout's DC so that one logical unit is 1/600 inch and returns the
  // printable page in those units. A DC without a size of its own (a PDF surface) counts
  // as the printer page.
  wxSize ScaleToUnits(wxDC& dc);

 private:
  int m_nFromPage = 1;
  int m_nToPage = 0xFFFF;
};

// Printer settings shared by every job and by "Print Setup...": landscape.
wxPrintData& SharedPrintData();

// Arial (or `face`) at `points`, sized so that its em is points/72 inch on a DC scaled to
// 1/600 inch units, whatever the DC does with font sizes itself.
wxFont MakeFont(wxDC& dc, double points, const wxString& face = "Arial");

// One line of text clipped to its rectangle, left-aligned or centred.
void DrawLine(wxDC& dc, const wxString& text, const wxRect& rect, bool centred);
// The text broken at blanks (a word wider than `width` is broken inside) into lines no
// wider than `width`.
std::vector<wxString> WrapText(wxDC& dc, const wxString& text, int width);
// The wrapped lines drawn in the rectangle (clipped); returns the height they take.
int DrawWrapped(wxDC& dc, const wxString& text, const wxRect& rect);
// The smallest size a printed report makes a text smaller to, in points: the size of the
// small print on forms, which an office reads without a glass. Below it a text wraps.
constexpr double kSmallestPrintPoints = 7.0;
// One cell of a printed table, its text whole in its column: at the DC's font when it fits
// the rectangle; otherwise made smaller to fit on one line, but never below `smallest` of
// the font's size; otherwise at that size broken into lines under one another, as many as
// it takes, below the rectangle where it must. Clipped to the column, so that no glyph (a
// character no font has comes as a box of its own size) spills into the next. Returns the
// height the text takes, at least the rectangle's; draws nothing unless `draw`.
int DrawFitted(wxDC& dc, const wxString& text, const wxRect& rect, double smallest,
               bool draw = true);

// Renders the printout into a landscape A4 PDF file: pages `from` to `to` of what the
// printout offers. False when the file cannot be written or no page was printed.
bool PrintToPdf(CPvPrintout& printout, const std::string& path, int from, int to);

// The file a report printed to a file is offered as: "<title> dd-mm-yyyy.pdf" in the
// user's documents folder (XDG's, else ~/Documents, else the home folder).
wxString DefaultPdfFile(const wxString& title, const wxDateTime& day);
// Makes `path` the file the toolkit's print dialog offers for printing to a file.
void OfferPdfFile(wxPrintData& data, const wxString& path);
// The toolkit's printer that prints into a file.
extern const char* const kFilePrinter;
// Where no printer is set up (and none was chosen before), the file printer is the one
// the print dialog starts on.
void ChooseFilePrinterWithoutPrinters(wxPrintData& data);

// The print run: the print dialog through the prompter, then the pages on the printer or
// into the PDF file it names. Takes ownership of the printout. False on Cancel or when
// nothing was printed. A report printed to a file is said with the file's name; a print
// that failed is said; both go to `log` too.
bool RunPrintJob(CPvPrintout* printout, pv::IPrompter& prompter, wxWindow* parent,
                 const std::function<void(const std::string&)>& log = nullptr);

// The print preview window over two printouts (it takes both); false when the preview
// could not be made.
bool ShowPrintPreview(CPvPrintout* preview, CPvPrintout* print, wxWindow* parent,
                      const wxString& title);
// The running program's answer to the print dialog: the toolkit shows its own.
void RegisterPrintDialog(pv::CWxPrompter& prompter);
// "Print Setup...": the toolkit's page set-up dialog on the shared settings.
void RunPrintSetup(wxWindow* parent);

}  // namespace printing

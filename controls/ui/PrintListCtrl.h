// Prints the rows of a dialog's report list: one landscape job with a title box (title,
// optional pupil name, date line), grey column-heading boxes and every row, the columns
// with a width above 0 only, each as wide as its widest text. A dialog makes one on the
// stack, calls Print once and drops it. Positions are units of 1/600 inch.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/listctrl.h>

#include "platform/Prompter.h"

class CPrintListCtrl {
 public:
  using LogFunction = std::function<void(const std::string&)>;
  // `prompter` asks the print dialog; `parent` owns the toolkit's dialogs; `log` gets the
  // line of a row too tall for a page.
  explicit CPrintListCtrl(pv::IPrompter& prompter, wxWindow* parent = nullptr,
                          LogFunction log = nullptr);
  virtual ~CPrintListCtrl();

  // Mode 1: texts up to 99 characters stay on one line; mode 2: texts wrap from 50
  // characters and cells make no column wider than 1000 units. FALSE for an empty list
  // (no dialog) or Cancel.
  bool Print(wxListCtrl* list, const std::string& title, const std::string& studentName,
             const std::string& date, int mode);

  // The layout steps, on the DC of the page being laid out.
  int GetHeadingHeight();
  int GetColumnWidth(int column, wxListCtrl* list);
  void PrintHeading(wxListCtrl* list, const std::string& title, const std::string& studentName,
                    const std::string& date);
  void PrintItems(wxListCtrl* list);

  // Lays the whole job out on `dc` (already scaled to 1/600 inch, `page` the printable
  // size) and draws page `drawPage` only (0: none); returns the number of pages.
  int LayOut(wxDC& dc, const wxSize& page, int drawPage);

 private:
  class Printout;

  bool Drawing() const { return m_nPage == m_nDrawPage; }
  void NewPage();
  void Measure(const wxString& text);

  pv::IPrompter& m_prompter;
  wxWindow* m_pParent;
  LogFunction m_log;

  // The job's state: set by Print, read by the layout steps.
  wxListCtrl* m_pList = nullptr;
  std::string m_strTitle, m_strStudentName, m_strDate;
  wxRect m_rectPage;
  wxDC* m_pDC = nullptr;
  wxSize m_TextSize;
  wxFont m_TitleFont, m_BodyFont, m_MeasureFont;
  int m_nCurrentLine = 130;
  int m_nInset = 5;
  std::vector<int> m_ColumnWidths;
  // Columns made narrower than their texts to fit the page: their short texts wrap too.
  std::vector<bool> m_ColumnNarrowed;
  int m_nMode = 1;
  int m_nPage = 1;
  int m_nDrawPage = 0;
};

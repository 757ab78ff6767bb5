// The Quick Launch pane: a narrow column of large icons of the maker's products, each
// opening its page in the browser.
#pragma once

#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

#include "core/MainFrameModel.h"
#include "core/ParvistoPDoc.h"

class CSplitterWndTestView6 : public wxPanel, public IDocView {
 public:
  enum { IDC_QUICK_LAUNCH_BUTTON = 1004, IDC_LIST = 1005 };

  CSplitterWndTestView6(wxWindow* parent, CParvistoPDoc& doc);

  void FillQuickLaunch();
  // The Quick Launch pane shows no call list.
  void FillList(const std::string&) override {}
  // Opens the page of a shown item; an item without a page opens nothing.
  void ClickItem(long index);

  wxListCtrl* List() const { return m_pList; }
  const std::vector<QuickLaunchItem>& Items() const { return m_items; }

 private:
  void OnItemSelected(wxListEvent& event);
  void OnMouseMove(wxMouseEvent& event);

  CParvistoPDoc& m_doc;
  wxListCtrl* m_pList;
  wxImageList m_images;
  std::vector<QuickLaunchItem> m_items;
  long m_nTipItem = -1;
};

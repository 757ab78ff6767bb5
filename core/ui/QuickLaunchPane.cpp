/*
 * Fills a narrow list with large icons and opens an item's page through the document when its row
 * is selected or activated. FillQuickLaunch takes the visible items from the document and gives
 * item, image and row the same index, which ClickItem and OnMouseMove rely on to get from a row
 * back to its item.
 */
#include "core/ui/QuickLaunchPane.h"

#include <wx/artprov.h>
#include <wx/sizer.h>

#include "platform/Opener.h"

namespace {
// An icon number not listed still gets an art id, so FillQuickLaunch adds a picture for it too.
wxArtID ItemArt(int icon) {
  switch (icon) {
    case 321: return wxART_TIP;
    case 319: return wxART_INFORMATION;
    case 320: return wxART_QUESTION;
    default: return wxART_MISSING_IMAGE;
  }
}
}  // namespace

CSplitterWndTestView6::CSplitterWndTestView6(wxWindow* parent, CParvistoPDoc& doc)
    : wxPanel(parent, wxID_ANY), m_doc(doc), m_images(48, 48, true, 4) {
  // The button is a heading; it has no command.
  auto* heading = new wxButton(this, IDC_QUICK_LAUNCH_BUTTON, "Quick Launch");
  // Icons with their names below them, so that a name is never cut beside its icon.
  m_pList = new wxListCtrl(this, IDC_LIST, wxDefaultPosition, wxDefaultSize,
                           wxLC_ICON | wxLC_SINGLE_SEL);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(heading, 0, wxEXPAND);
  sizer->AddSpacer(4);
  sizer->Add(m_pList, 1, wxEXPAND);
  SetSizer(sizer);
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CSplitterWndTestView6::OnItemSelected, this);
  m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CSplitterWndTestView6::OnItemSelected, this);
  m_pList->Bind(wxEVT_MOTION, &CSplitterWndTestView6::OnMouseMove, this);
  FillQuickLaunch();
}

void CSplitterWndTestView6::FillQuickLaunch() {
  m_pList->DeleteAllItems();
  m_items = VisibleQuickLaunchItems(m_doc);
  // Row i shows image i, so images left from an earlier fill would put the wrong pictures beside
  // the new items.
  m_images.RemoveAll();
  for (const QuickLaunchItem& item : m_items)
    m_images.Add(wxArtProvider::GetBitmap(ItemArt(item.icon), wxART_OTHER, wxSize(48, 48)));
  m_pList->SetBackgroundColour(wxColour(236, 233, 216));
  // One column of large icons, top to bottom, in the narrow pane.
  m_pList->SetImageList(&m_images, wxIMAGE_LIST_NORMAL);
  for (size_t i = 0; i < m_items.size(); ++i)
    m_pList->InsertItem(static_cast<long>(i), wxString::FromUTF8(m_items[i].text),
                        static_cast<int>(i));
  // The same row may now hold another item, so the next move over a row sets its tip afresh.
  m_nTipItem = -1;
}

void CSplitterWndTestView6::ClickItem(long index) {
  if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return;
  // A page that cannot be opened is not reported.
  if (!m_items[index].target.empty()) m_doc.Opener().Open(m_items[index].target);
}

void CSplitterWndTestView6::OnItemSelected(wxListEvent& event) { ClickItem(event.GetIndex()); }

// The tip changes only when the pointer reaches another row. HitTest gives -1 over blank space, so
// moving there from row 2 takes the tip away.
void CSplitterWndTestView6::OnMouseMove(wxMouseEvent& event) {
  int flags = 0;
  const long item = m_pList->HitTest(event.GetPosition(), flags);
  if (item != m_nTipItem) {
    m_nTipItem = item;
    if (item >= 0 && static_cast<size_t>(item) < m_items.size() && m_items[item].tip)
      m_pList->SetToolTip(wxString::FromUTF8(m_items[item].tip));
    else
      m_pList->UnsetToolTip();
  }
  event.Skip();
}

// What the settings dialogs change of the main call list's columns: all widths from C0 to
// C18, the script column alone, and the width a column has now. The call-list view
// implements it beside its IDocView; other views do not.
#pragma once

class IColumnWidthView {
 public:
  virtual ~IColumnWidthView() = default;
  virtual void OnSetColumnWidths() = 0;
  virtual void SetScriptColumnWidth(int width) = 0;
  virtual int GetListColumnWidth(int column) const = 0;
};

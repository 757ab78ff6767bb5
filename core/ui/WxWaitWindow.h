// The please-wait window of the running program: makes and destroys a CWait as the
// document asks.
#pragma once

#include <chrono>
#include <functional>

#include <wx/window.h>

#include "platform/WaitWindow.h"

class CWait;

class CWxWaitWindow : public IWaitWindow {
 public:
  explicit CWxWaitWindow(wxWindow* parent = nullptr) : m_pParent(parent) {}
  ~CWxWaitWindow() override;
  void SetParent(wxWindow* parent) { m_pParent = parent; }
  // Finds the owner of each new window (the window in front then); without one, or when
  // it finds none, the parent set above.
  void SetParentFinder(std::function<wxWindow*()> finder) { m_finder = std::move(finder); }

  void Create() override;
  void Destroy() override;
  void ShowPicture() override;
  void ShowProgress(bool show) override;
  void ShowCancel() override;
  void SetLines(const std::string& first, const std::string& second) override;
  void SetRange(int lower, int upper) override;
  void SetPos(int pos) override;
  bool IsCancelled() const override;
  void ShowNow() override;

  CWait* Window() const { return m_pWait; }

  // The event loop that painted the window this lately paints it again soon enough.
  static constexpr std::chrono::milliseconds kLoopPaints{250};

 private:
  wxWindow* m_pParent;
  std::function<wxWindow*()> m_finder;
  CWait* m_pWait = nullptr;
  int m_nLower = 0;
  bool m_bPainted = false;
  std::chrono::steady_clock::time_point m_lastPaint;
};

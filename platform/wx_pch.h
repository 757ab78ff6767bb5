// Precompiled header of the wxWidgets code.
#pragma once
#include <wx/wx.h>
#include <wx/listctrl.h>
#include <wx/splitter.h>
#include <wx/timer.h>

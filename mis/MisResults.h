// What the MIS components hand back: lists and tables of texts (the safe arrays of the
// components), or a failure of the call.
#pragma once

#include <optional>
#include "platform/HResult.h"
#include <string>
#include <vector>

using TextList = std::vector<std::string>;
// First index the row, second the column.
using TextTable = std::vector<TextList>;

// How a component call failed. A COM error carries the error's code, message, source and
// description; the other kinds are the failures a call can raise besides a COM error.
enum class MisFailureKind {
  None,
  ComError,
  OutOfMemory,
  FileNotFound,
  DiskError,
  Resource,  // a failure with a message text of its own
  Other
};

struct MisFailure {
  MisFailureKind kind = MisFailureKind::None;
  HRESULT code = 0;         // the HRESULT of a COM error
  std::string message;      // the system's text for the code, or the failure's own text
  std::string source;       // the component that raised a COM error
  std::string description;  // its description
  explicit operator bool() const { return kind != MisFailureKind::None; }
  // The message, and the description after it where it says more.
  std::string Words() const {
    return description.empty() || description == message ? message : message + ": " + description;
  }

  static MisFailure Com(HRESULT hr, const std::string& message, const std::string& source,
                        const std::string& description) {
    return {MisFailureKind::ComError, hr, message, source, description};
  }
  static MisFailure Of(MisFailureKind kind, const std::string& message = "") {
    return {kind, 0, message, "", ""};
  }
};

// The code of a component that is not installed or not registered.
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)

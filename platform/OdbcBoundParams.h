// The parameter buffers of one statement handle. A handle kept prepared for a text runs
// it again and again with new values: the buffers are bound to its markers once and only
// refilled for each run, since the driver reads them when the statement runs. A marker is
// bound again only when its value's kind changes or its text outgrows the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/OdbcParam.h"

class OdbcBoundParams {
 public:
  // Puts `params` in the buffers bound to `stmt`'s markers, binding where needed; false
  // when the driver refused a binding (its diagnostics are on the handle).
  bool Put(void* stmt, const std::vector<OdbcParam>& params);

 private:
  struct Slot {
    bool bound = false;
    OdbcParam::Kind kind = OdbcParam::Kind::Null;
    long indicator = 0;  // SQLLEN
    int64_t integer = 0;
    double real = 0;
    std::unique_ptr<char[]> text;
    size_t capacity = 0;  // of `text`, its closing zero included
  };

  bool Bind(void* stmt, size_t number, Slot& slot);

  std::vector<Slot> slots_;
};

// A value from outside a statement, bound to one "?" marker of it.
#pragma once

#include <cstdint>
#include <string>

// `kind` tells which value field counts; the factories fill that one and leave the others at zero
// or empty.
struct OdbcParam {
  enum class Kind { Null, Integer, Real, Text };
  Kind kind = Kind::Null;
  int64_t integer = 0;
  double real = 0;
  std::string text;

  static OdbcParam Null() { return OdbcParam(); }
  static OdbcParam Int(int64_t v) {
    OdbcParam p;
    p.kind = Kind::Integer;
    p.integer = v;
    return p;
  }
  static OdbcParam Double(double v) {
    OdbcParam p;
    p.kind = Kind::Real;
    p.real = v;
    return p;
  }
  // Taken by value and moved, so a temporary string is not copied.
  static OdbcParam Text(std::string v) {
    OdbcParam p;
    p.kind = Kind::Text;
    p.text = std::move(v);
    return p;
  }
};

/*
 * Keeps parameter values at fixed addresses that the ODBC driver reads when the statement runs.
 * Put copies each value into its slot and calls Bind only for a slot whose address or type the
 * driver does not know yet. The object must therefore outlive the runs of its statement and serve
 * that one handle.
 */
#include "platform/OdbcBoundParams.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace {

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Room for a text and its closing zero; a little to spare, so that the next row's
// slightly longer value does not need a binding of its own.
size_t TextRoom(size_t length) {
  // Lengths up to 63 get 64 or more bytes: 10 gives 64, 63 gives 96, 100 gives 151.
  const size_t wanted = length + 1;
  return wanted < 64 ? 64 : wanted + wanted / 2;
}

}  // namespace

bool OdbcBoundParams::Put(void* stmt, const std::vector<OdbcParam>& params) {
  static_assert(sizeof(long) == sizeof(SQLLEN), "indicators are SQLLEN");
  // Another count means new slots at new addresses; they start unbound, so each is bound below.
  if (slots_.size() != params.size()) {
    slots_.clear();
    slots_.resize(params.size());
  }
  for (size_t i = 0; i < params.size(); ++i) {
    const OdbcParam& p = params[i];
    Slot& slot = slots_[i];
    bool rebind = !slot.bound || slot.kind != p.kind;
    switch (p.kind) {
      case OdbcParam::Kind::Null: slot.indicator = SQL_NULL_DATA; break;
      case OdbcParam::Kind::Integer:
        slot.integer = p.integer;
        slot.indicator = 0;
        break;
      case OdbcParam::Kind::Real:
        slot.real = p.real;
        slot.indicator = 0;
        break;
      case OdbcParam::Kind::Text:
        if (p.text.size() + 1 > slot.capacity) {
          slot.capacity = TextRoom(p.text.size());
          slot.text.reset(new char[slot.capacity]);
          // The driver still holds the address of the replaced buffer.
          rebind = true;
        }
        std::memcpy(slot.text.get(), p.text.c_str(), p.text.size() + 1);
        // The length in bytes, without the closing zero copied above.
        slot.indicator = static_cast<long>(p.text.size());
        break;
    }
    // Set before Bind, which chooses the types by it. After a refusal the slot stays unbound, so
    // the next Put tries again.
    slot.kind = p.kind;
    if (rebind && !Bind(stmt, i + 1, slot)) {
      slot.bound = false;
      return false;
    }
  }
  return true;
}

bool OdbcBoundParams::Bind(void* stmt, size_t number, Slot& slot) {
  SQLHSTMT handle = static_cast<SQLHSTMT>(stmt);
  // ODBC numbers markers from 1, hence the i + 1 in Put.
  const SQLUSMALLINT marker = static_cast<SQLUSMALLINT>(number);
  SQLLEN* indicator = reinterpret_cast<SQLLEN*>(&slot.indicator);
  SQLRETURN rc = SQL_ERROR;
  switch (slot.kind) {
    case OdbcParam::Kind::Null:
      // No buffer is needed: the indicator alone says NULL.
      rc = SQLBindParameter(handle, marker, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr,
                            0, indicator);
      break;
    case OdbcParam::Kind::Integer:
      rc = SQLBindParameter(handle, marker, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                            &slot.integer, 0, indicator);
      break;
    case OdbcParam::Kind::Real:
      rc = SQLBindParameter(handle, marker, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                            &slot.real, 0, indicator);
      break;
    case OdbcParam::Kind::Text:
      rc = SQLBindParameter(handle, marker, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, slot.capacity,
                            0, slot.text.get(), static_cast<SQLLEN>(slot.capacity), indicator);
      break;
  }
  slot.bound = Ok(rc);
  return slot.bound;
}

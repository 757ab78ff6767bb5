/*
 * Builds a web method's address from its number, setting the display mode when the method's entry
 * carries one.
 */
#include "core/ParvistoPDoc.h"
#include "server/WebMethods.h"

std::string CParvistoPDoc::GetServerURL(unsigned number) {
  const WebMethod* method = FindWebMethod(number);
  if (!method) return std::string();
  if (method->displayMode >= 0) m_nDisplayMode = method->displayMode;
  return WsUrl + method->name;
}

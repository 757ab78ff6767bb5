// The completion report of an asynchronous request of the second transport. The dialogs
// that carry it as a second base keep the code and nothing more; none depends on it.
#pragma once

class CXMLHTTPEventCallBack {
 public:
  virtual ~CXMLHTTPEventCallBack() = default;
  virtual void OnXMLHTTPComplete(int code) = 0;
};

#include "config/ProxyConnectionTest.h"

#include <chrono>
#include <thread>

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

void CopyProxyValuesToDocument(CParvistoPDoc& doc, const ProxySettingsValues& v) {
  doc.m_bSecureLink = v.https;
  doc.Timeout = v.timeout;
  doc.ProxyAddress = v.address;
  doc.ProxyPort = v.port;
  doc.ProxyAddress_sec = v.addressSec;
  doc.ProxyPort_sec = v.portSec;
  doc.ProxyUN = v.userName;
  doc.ProxyPW = v.password;
  doc.ProxyType = v.proxyType;
  doc.XMLMode = v.xmlMode;
}

int RunProxyConnectionTest(CParvistoPDoc& doc, const ProxySettingsValues& v, int pauseMs) {
  CopyProxyValuesToDocument(doc, v);
  doc.WriteLog("Test button pressed in proxy settings");
  if (v.proxyType == 0) {
    doc.WriteLog("No proxy server");
  } else if (v.proxyType == 1) {
    doc.WriteLog("IE proxy settings used");
  } else {
    doc.WriteLog("Manual config of proxy");
    doc.WriteLog("HTTP server:port " + v.address + ":" + v.port);
    doc.WriteLog("HTTPS server:port " + v.addressSec + ":" + v.portSec);
  }
  doc.ShowWait("Connecting - please wait..", true);
  doc.SetWaitRange(v.timeout, 0);
  doc.UpdateWait("Testing internet connection", true, false, "");

  // The system's own attempt to get on line (a dial-up connection where there is one);
  // its failure is only logged: the request below tells the user.
  const int attempt = doc.AutoDial();
  if (attempt == 0) doc.WriteLog("Error in InternetAttemptConnect " + std::to_string(attempt));

  bool connected = false;
  if (!doc.CreateInternetSession(doc.BaseUrl, doc.ServiceUN, doc.ServicePW, 0)) {
    doc.MessageBox("Failed to create internet session", "Parvisto", MB_OK);
  } else {
    // The version request of the service, by the transport under test: the root page of
    // a host answers even where the service does not.
    doc.m_strAnnouncedVersion.clear();
    doc.GetVersionXML("3");
    connected = !doc.m_strAnnouncedVersion.empty();
    if (connected) {
      doc.MessageBox("Connection OK", "Parvisto", MB_OK | MB_ICONINFORMATION);
      doc.WriteLog("Connection OK");
    } else {
      doc.MessageBox("Failed to connect - please check your proxy settings and try again", "Error",
                     MB_OK | MB_ICONWARNING);
      doc.WriteLog("Failed to connect");
    }
  }
  doc.UpdateWait("Complete", true, false, "");
  doc.DeleteInternetSession();
  // "Complete" stays in sight for a moment before the window goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  doc.CloseWait();
  return connected ? 1 : 0;
}

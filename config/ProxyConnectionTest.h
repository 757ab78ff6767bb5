// The Test button of the proxy settings dialog: the values being edited go into the
// document in memory (not saved) and the service is asked once with them.
#pragma once

#include "config/ProxySettingsRules.h"

class CParvistoPDoc;

// 1 when the service answered, else 0; the outcome is shown and logged. The proxy
// password is never logged. "Complete" stays in the wait window for `pauseMs`.
int RunProxyConnectionTest(CParvistoPDoc& doc, const ProxySettingsValues& values,
                           int pauseMs = 1000);

// The values under test into the document's settings.
void CopyProxyValuesToDocument(CParvistoPDoc& doc, const ProxySettingsValues& values);

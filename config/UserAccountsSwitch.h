// The "Use User Accounts" box of the proxy settings dialog: any user may switch user
// accounts on, only the administrator may switch them off, and a SEEMIS school cannot
// change them. The change stays in the document until the settings are next saved.
#pragma once

class CParvistoPDoc;

// Acts on a click that left the box `ticked`; returns whether the box is to be ticked.
bool SwitchUserAccounts(CParvistoPDoc& doc, bool ticked);

// Logging in to SIMS .net again when a request finds the session gone, shared by the
// readers that retry: at most three times in a row, then the message that it gave up.
#pragma once

class CParvistoPDoc;

// true after a new log-in (the document's reconnection counter raised by one, the new
// session value kept): the caller asks again. false once the counter has reached 3: the
// message was shown and the caller stops.
// `message` replaces the readers' advice when the caller gives its own.
bool ReconnectToSIMS(CParvistoPDoc& doc, const char* message = nullptr);

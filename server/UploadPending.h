// Whether a Send/Receive has anything for its uploads: call-list rows ready to go up and
// marks of calls that may already be with the service.
#pragma once

class CParvistoPDoc;

namespace uploads {

// True only when a read finds no row that either upload of this workstation would send
// and no call of the school marked as being sent: the uploads, and the upload lock they
// take, have nothing to do. False when anything waits or the rows cannot be read.
bool NothingToUpload(CParvistoPDoc& doc);

}  // namespace uploads

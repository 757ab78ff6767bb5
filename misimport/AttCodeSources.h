// The branches of the attendance-code loading that ask the MIS itself
// (misimport/DocAttCodesMIS.cpp); each returns the loading's result.
#pragma once

class CParvistoPDoc;

namespace misimport {

// SIMS: the school's own Attcodes.ini (still logging in), else SIMS .net or the SIMS 7
// bridge. 1 when the SIMS .net log-in failed.
int CreateAttCodeArraySIMS(CParvistoPDoc& doc);
// Integris G2: the link's code table; 3 when the link gave none.
int CreateAttCodeArrayG2(CParvistoPDoc& doc);

}  // namespace misimport

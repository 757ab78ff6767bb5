// The CMIS reader: built on the stack for one call, reading the school's CMIS database
// through the document's CMIS connection.
#pragma once

#include <string>

class CParvistoPDoc;

class CCMIS {
 public:
  CCMIS() = default;

  // The AM and PM start and end times of the CMIS roll-call tables, into the document.
  int GetSessionTimes(CParvistoPDoc* pDoc);
  // Replaces CMISRelations with the relationship codes of the set id and lets the user
  // choose which count as contacts.
  int GetRelationCodes(CParvistoPDoc* pDoc);
  // The number of codes in CMISRelations, fetched from CMIS first when there are none.
  int ReadRelationCodes(CParvistoPDoc* pDoc);
  // The CMIS set id of the current calendar year; empty when there is none.
  std::string GetSetID(CParvistoPDoc* pDoc);
};

// The CMIS reader: built on the stack for one call, reading the school's CMIS database
// through the document's CMIS connection and writing what it finds into the local tables
// or the document. Its operations are spread over the cmis/CMIS*.cpp files by concern.
#pragma once

#include <functional>
#include <string>

class CParvistoPDoc;
class OdbcQuery;

class CCMIS {
 public:
  CCMIS() = default;
  virtual ~CCMIS() = default;
  CCMIS(const CCMIS&) = delete;
  CCMIS& operator=(const CCMIS&) = delete;

  // Mark write-back state; set by the write-back checks before anything reads it.
  int WriteAM = 0;
  int WritePM = 0;
  int AMRowExists = 0;
  int PMRowExists = 0;
  int AMRecNum = 0;
  int PMRecNum = 0;
  int AMOrigValue = 0;
  int PMOrigValue = 0;
  std::string AMOrigCode;
  int LastRecNum = 0;

  // ---- Core (cmis/CMIS.cpp) ----
  // The table-owner prefix: TableOwner and "." when the owner has more than one
  // character, else "". An owner that is not a plain name gives "" (OpenCMISDatabase
  // refuses such an owner, so no statement is built with it).
  static std::string Prefix(const CParvistoPDoc* pDoc);
  // Whether TableOwner may stand in a statement as a name.
  static bool IsValidTableOwner(const std::string& owner);
  std::string GetCatMapValue(const std::string& code, CParvistoPDoc* pDoc);
  int GetCatMapIndex(const std::string& text, CParvistoPDoc* pDoc);
  int GetCodeIndex(const std::string& code, CParvistoPDoc* pDoc);
  std::string GetCodeFromCatMapValue(int value, CParvistoPDoc* pDoc);

  // ---- Pupils (cmis/CMISPupils.cpp) ----
  int SetupStudentData(CParvistoPDoc* pDoc);
  int CountStudents(CParvistoPDoc* pDoc);
  int CountStudentsWithClassGroup(CParvistoPDoc* pDoc);
  void SetupHouseNames(CParvistoPDoc* pDoc);

  // ---- Relation codes (cmis/CMISRelations.cpp) ----
  int GetRelationCodes(CParvistoPDoc* pDoc);
  int ReadRelationCodes(CParvistoPDoc* pDoc);
  int IsRelationSelected(const std::string& code, CParvistoPDoc* pDoc, std::string& name);

  // ---- Attendance codes, session times, set id (cmis/CMISCodes.cpp) ----
  void CreateAttCodeArray(CParvistoPDoc* pDoc);
  // Fills CatMapValue, Def, DType and Expl of the codes already in the table (read from
  // Attcodes.ini) from the set's categories, by code.
  void FillCategoryValues(CParvistoPDoc* pDoc);
  void GetSessionTimes(CParvistoPDoc* pDoc);
  std::string GetPMEndTime(CParvistoPDoc* pDoc);
  std::string GetSetID(CParvistoPDoc* pDoc);

  // ---- Parent contacts (cmis/CMISContacts.cpp) ----
  void GetParentContactsFromPupil(const std::string& RecID, const std::string& Surname,
                                  const std::string& Forename, const std::string& Yr_Reg,
                                  const std::string& Yr, const std::string& Reg,
                                  const std::string& Session, const std::string& Mark,
                                  int rowExists, const std::string& House, CParvistoPDoc* pDoc,
                                  const std::string& Language);
  void GetParentContacts(const std::string& RecID, const std::string& Surname,
                         const std::string& Forename, const std::string& Yr_Reg,
                         const std::string& Yr, const std::string& Reg, const std::string& Session,
                         const std::string& Mark, int rowExists, const std::string& House,
                         CParvistoPDoc* pDoc, const std::string& Language);

  // ---- Absence and late search (cmis/CMISAbsences.cpp) ----
  int SearchAbsences(CParvistoPDoc* pDoc, int mode);
  int FindStudentsWithMark(const std::string& catMapValue, CParvistoPDoc* pDoc, int late);
  int GetDemoLessonMarks(CParvistoPDoc* pDoc);

  // Runs a query on the CMIS session and hands each row to `row`: -1 when it cannot be
  // opened, else the number of rows seen.
  static int ForEachCMISRow(CParvistoPDoc* pDoc, const std::string& sql,
                            const std::function<void(const OdbcQuery&)>& row);
  // The same on the local database's session.
  static int ForEachLocalRow(CParvistoPDoc* pDoc, const std::string& sql,
                             const std::function<void(const OdbcQuery&)>& row);
  // Column `position` (counted from 1) as text; "" beyond the result's columns.
  static std::string Text(const OdbcQuery& query, int position);
  static int Int(const OdbcQuery& query, int position);
};

// The CMIS reader: built on the stack for one call, reading the school's CMIS database
// through the document's CMIS connection and writing what it finds into the local tables
// or the document. Its operations are spread over the cmis/CMIS*.cpp files by concern.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FetchStep.h"
#include "platform/OdbcParam.h"

class CParvistoPDoc;
class OdbcQuery;

class CCMIS {
 public:
  // One row of an answer: its columns' texts and which of them are NULL (a NULL reads as
  // "" and 0), as the database gave them or as a command's fetch step kept them. The texts
  // are views, valid while the row is handed on: a reader copies what it keeps.
  class Row {
   public:
    // `count` values; value c is NULL when nulls[nullFrom + c].
    Row(const std::string_view* values, size_t count, const std::vector<bool>& nulls,
        size_t nullFrom = 0)
        : values_(values), count_(count), nulls_(nulls), nullFrom_(nullFrom) {}
    size_t ColumnCount() const { return count_; }
    bool IsNull(size_t column) const { return column >= count_ || nulls_[nullFrom_ + column]; }
    std::string_view GetText(size_t column) const {
      return column < count_ ? values_[column] : std::string_view();
    }
    int32_t GetInt(size_t column) const;

   private:
    const std::string_view* values_;
    size_t count_;
    const std::vector<bool>& nulls_;
    size_t nullFrom_;
  };
  using RowFunction = std::function<void(const Row&)>;

  CCMIS() = default;
  virtual ~CCMIS() = default;
  CCMIS(const CCMIS&) = delete;
  CCMIS& operator=(const CCMIS&) = delete;

  // The pupil of a mark write-back as the office knows them, for its failure message
  // ("" names the pupil by the MIS id).
  std::string m_strWriteBackPupil;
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
  // Set by the survey: 1 when the session's current mark is one of the codes the school
  // protects (NoWriteback); the writers leave such a session as it is.
  int AMProtected = 0;
  int PMProtected = 0;
  // Set while ReadCodesAgain runs.
  bool m_bReadingAgain = false;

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
  // 1 when the list was staged (or CMIS has no pupil on roll), 0 when CMIS did not answer.
  int SetupStudentData(CParvistoPDoc* pDoc);
  // The on-roll pupils of the set; -1 when CMIS did not answer.
  int CountStudents(CParvistoPDoc* pDoc);
  // The pupils with a class group of their year; -1 when CMIS did not answer.
  int CountStudentsWithClassGroup(CParvistoPDoc* pDoc);

  // ---- Relation codes (cmis/CMISRelations.cpp) ----
  int GetRelationCodes(CParvistoPDoc* pDoc);
  int ReadRelationCodes(CParvistoPDoc* pDoc);
  int IsRelationSelected(const std::string& code, CParvistoPDoc* pDoc, std::string& name);

  // ---- Attendance codes, session times, set id (cmis/CMISCodes.cpp) ----
  // Both false when CMIS did not answer.
  bool CreateAttCodeArray(CParvistoPDoc* pDoc);
  // Fills CatMapValue, Def, DType and Expl of the codes already in the table (read from
  // Attcodes.ini) from the set's categories, by code.
  bool FillCategoryValues(CParvistoPDoc* pDoc);
  // For a search that finds the codes' categories or the roll calls missing (`why`, for
  // the log): reads them again, the warnings of the start left to the search to say in
  // its own words. False when CMIS still did not answer.
  bool ReadCodesAgain(CParvistoPDoc* pDoc, const std::string& why);
  void GetSessionTimes(CParvistoPDoc* pDoc);
  std::string GetPMEndTime(CParvistoPDoc* pDoc);
  std::string GetSetID(CParvistoPDoc* pDoc);

  // ---- Parent contacts (cmis/CMISContacts.cpp) ----
  // One related contact of a pupil (NSTURELCONTACTS).
  struct Relation {
    int ContactID, Priority;
    std::string Relat, Resp;
  };
  // The pupil's related contacts by priority, equal priorities by contact id; -1 when the
  // query cannot be opened.
  int ReadRelations(const std::string& studentId, CParvistoPDoc* pDoc,
                    std::vector<Relation>& relations);
  // In a command's fetch step, reads the related contacts of the pupils `studentIds`, and
  // those contacts' records, in a few statements for all of them, and keeps each pupil's
  // and each contact's part as the answer to its own statement. A part that could not be
  // read so is not kept: the pupil's own statements ask CMIS then, as without it.
  void ReadParentContactsAhead(const std::vector<std::string>& studentIds, CParvistoPDoc* pDoc);
  // Whether the contact counts as a parent under the setting ParResp; *relName gets the
  // stored name of its relationship.
  bool ContactCounts(const Relation& relation, CParvistoPDoc* pDoc, std::string* relName = nullptr);
  // Both forms write the pupil's row from what CMIS answers; false when CMIS could not be
  // read for the pupil. In a command's fetch step they only read (core/FetchStep.h), and
  // its write step writes from the answers kept then.
  bool GetParentContactsFromPupil(const std::string& RecID, const std::string& Surname,
                                  const std::string& Forename, const std::string& Yr_Reg,
                                  const std::string& Yr, const std::string& Reg,
                                  const std::string& Session, const std::string& Mark,
                                  int rowExists, const std::string& House, CParvistoPDoc* pDoc,
                                  const std::string& Language);
  bool GetParentContacts(const std::string& RecID, const std::string& Surname,
                         const std::string& Forename, const std::string& Yr_Reg,
                         const std::string& Yr, const std::string& Reg, const std::string& Session,
                         const std::string& Mark, int rowExists, const std::string& House,
                         CParvistoPDoc* pDoc, const std::string& Language);

  // ---- Absence and late search (cmis/CMISAbsences.cpp) ----
  int SearchAbsences(CParvistoPDoc* pDoc, int mode);
  int FindStudentsWithMark(const std::string& catMapValue, CParvistoPDoc* pDoc, int late);
  int GetDemoLessonMarks(CParvistoPDoc* pDoc);

  // ---- Mark write-back (cmis/CMISWriteBack.cpp) ----
  // 1 when the calendar names the day a normal school day (AllAttendCode); a day without
  // a calendar row is never one.
  int CheckValidDay(const std::string& day, const std::string& month, const std::string& year,
                    CParvistoPDoc* pDoc);
  // Surveys the pupil's register rows and detail records of the date into the members;
  // 0 when CMIS did not answer one of its questions (the members then describe nothing).
  int CheckOKtoWriteBack(const std::string& pupilId, const std::string& day,
                         const std::string& month, const std::string& year,
                         const std::string& session, CParvistoPDoc* pDoc);
  // Write the mark for each valid day from `from` up to, not including, `to` (0: the day
  // of `from` alone), all in one transaction of the CMIS connection.
  void WriteBackSingleSession(const std::string& pupilId, const std::string& mark,
                              std::int64_t from, std::int64_t to, const std::string& session,
                              CParvistoPDoc* pDoc);
  void WriteBackMark(const std::string& pupilId, const std::string& mark, std::int64_t from,
                     std::int64_t to, const std::string& session, CParvistoPDoc* pDoc);

  // ---- Addresses (cmis/CMISAddresses.cpp) ----
  // The pupil's postal address and salutation into the local table Address: 0 when an
  // address was found, 1 when none was.
  int GetAddressData(const std::string& studentId, CParvistoPDoc* pDoc);

  // Ends the read transaction a search reads the MIS database in, if one is open: before
  // anything is asked of the user, and when the search is done.
  static void EndMisReads(CParvistoPDoc* pDoc);
  // Runs a query on the CMIS session and hands each row to `row`: -1 when it cannot be
  // opened, else the number of rows seen. In a command's fetch step the answer is kept;
  // in its write step the answer kept then is given, and CMIS is not asked: a question
  // the fetch step did not ask gets -1, as CMIS would not answer with the database held.
  static int ForEachCMISRow(CParvistoPDoc* pDoc, const std::string& sql, const RowFunction& row);
  // The same with values bound to the statement's "?" marks: a statement run once a
  // pupil is prepared once for the whole search.
  static int ForEachCMISRow(CParvistoPDoc* pDoc, const std::string& sql,
                            const std::vector<OdbcParam>& params, const RowFunction& row);
  // Runs a query on the CMIS session, its answer never kept: a command's fetch step reads
  // many pupils at once so, and keeps what each pupil's own statement would have answered.
  static int ReadCMISRows(CParvistoPDoc* pDoc, const std::string& sql,
                          const std::vector<OdbcParam>& params, const RowFunction& row);
  // In a command's fetch step, keeps `values` (and their NULLs) as the answer of the CMIS
  // to `sql` with `params`: that statement, asked later in the command, is answered so.
  static void KeepAnswerAhead(const std::string& sql, const std::vector<OdbcParam>& params,
                              CFetchStep::Rows rows);
  // The same on the local database's session (never kept).
  static int ForEachLocalRow(CParvistoPDoc* pDoc, const std::string& sql, const RowFunction& row);
  // Column `position` (counted from 1) as text; "" beyond the result's columns.
  static std::string Text(const Row& row, int position);
  static int Int(const Row& row, int position);
  // The search's and the contact readers' lines go in the day log once: a command's fetch
  // step only reads, and its write step logs as it writes.
  static void Log(CParvistoPDoc* pDoc, const std::string& text);
  // In a command's fetch step, stops the command on `what` CMIS did not give, before
  // anything is changed; elsewhere does nothing (the caller says it).
  static void NotAnswered(CParvistoPDoc* pDoc, const std::string& what);
};

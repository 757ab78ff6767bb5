// The readers of the MIS whose data comes from a helper program's XML files. Each is
// built with the document for one operation; what they share is mis/HelperFrame.h.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/SharedRecords.h"
#include "mis/HelperFrame.h"

class CParvistoPDoc;
class CXmlDocument;
class CXmlNode;

// The one pupil's CurrentDay row with its two staged contacts (DataShare and
// Scholarpack schools and the Select Students dialog).
#define PV_ADD_STUDENT_TO_CURRENT_DAY_ARGS                                                  \
  const std::string &recId, const std::string &surname, const std::string &forename,        \
      const std::string &yrReg, const std::string &yr, const std::string &reg,              \
      const std::string &session, const std::string &marks, const std::string &parentRecId, \
      const std::string &parentRecId2, int update, const std::string &house,                \
      const std::string &language

class CIntegrisDataShare {
 public:
  explicit CIntegrisDataShare(CParvistoPDoc* pDoc);
  virtual ~CIntegrisDataShare() = default;

  void CheckHelperFiles();
  int RunHelper(const std::vector<std::string>& args, const std::string& commandWord);
  void EnsureXmlFile(const std::string& name);
  void DeleteXmlFiles();
  int ReadStudents();
  int ReadContacts();
  int ReadAttendance(int lates);
  void AddStudentToCurrentDay(PV_ADD_STUDENT_TO_CURRENT_DAY_ARGS);

  void TraverseContactDataNodes(const std::vector<CXmlNode>& list, const std::string& childName);
  void ParseContactDataNodes(const CXmlNode& element);
  void InsertContact();
  std::string BuildAddress() const;
  void ClearRecord();

 private:
  enum Field {
    kStudentId,
    kContactId,
    kEmail,
    kTitle,
    kFirstName,
    kSurname,
    kMobile,
    kHome,
    kWork,
    kParentResponsibility,
    kOrder,
    kRelationship,
    kSpare,
    kLine1,
    kLine2,
    kLine3,
    kLine4,
    kLocality,
    kPostTown,
    kStreet,
    kTown,
    kPostcode,
    kIsAddressAsPupil,
    kFieldCount
  };
  CParvistoPDoc* m_pDoc;
  mis::CHelperFrame m_Frame;
  std::string m_Record[kFieldCount];
};

// One contact of a Progresso REST learner.
struct CProgressoContact {
  std::string ContactId, Title, ForeName, SurName, Relationship;
  int Priority = -1;
  std::string ParentalResponsibility;
};

class CProgresso {
 public:
  explicit CProgresso(CParvistoPDoc* pDoc);
  virtual ~CProgresso() = default;

  int RunHelper(const std::vector<std::string>& args, const std::string& commandWord,
                const std::vector<std::string>& outputs);
  // The helper runs alone, leaving their files (the fetch step of a re-check).
  int FetchStudents();
  bool FetchLearners();  // false when the helper was stopped at its time limit
  bool FetchContacts();
  // Version 1.
  int ReadStudents();
  int ReadAttendance(int lates);
  bool CheckDateGenerated(const CXmlDocument& xml);
  // Progresso REST.
  int ReadLearners();
  void ReadContacts();
  // The contacts Contacts.xml gives numbers for, as ReadContacts read them; false when
  // the file cannot be loaded.
  bool ContactsAnswered(std::set<std::string>* ids);
  int ReadSessionAttendance(int lates);
  void DeleteXmlFiles();
  void ClearPhones();
  void ClearContacts();
  void TraversePhoneDataNodes(const std::vector<CXmlNode>& list, const std::string& name);
  void ParsePhoneDataNodes(const CXmlNode& element, int n);
  void TraverseContactDataNodes(const std::vector<CXmlNode>& list);
  void ParseContactDataNodes(const CXmlNode& element, int n);
  void ChooseContacts();
  void InsertContact(int k);
  void UpdateContactNumbers(const std::string& contactId, const std::string& email);
  // Mark write-back; a mark the helper did not write is told, naming the pupil.
  void WriteBackMark(const std::string& learnerId, const std::string& mark, std::int64_t firstDay,
                     std::int64_t end, const std::string& session,
                     const std::string& pupilName = std::string());
  std::string NormaliseWritebackSession(const std::string& session);
  std::string BuildWritebackMarks(const std::string& mark, std::int64_t firstDay, std::int64_t end,
                                  const std::string& session);

  // The argument vectors of the V2 commands, as the helper reads its command line.
  std::vector<std::string> V2Arguments(const std::string& command,
                                       const std::vector<std::string>& positional,
                                       bool sessionCredentials) const;

  int m_nFirst = -1;
  int m_nSecond = -1;
  ThreeStringRecord m_Phones[20];
  CProgressoContact m_Contacts[20];

 private:
  std::string PhoneOfType(const std::string& type, bool firstLetterOnly) const;

  CParvistoPDoc* m_pDoc;
  mis::CHelperFrame m_Frame;
};

// One contact row of ScholarPackContacts.xml.
struct CScholarpackRecord {
  std::string HOMEEMAIL, CONTACTID, PUPILID, TITLE, LEGALSURNAME, FORENAME, TELEPHONENUMBER_MOBILE,
      TELEPHONENUMBER_HOME, TELEPHONENUMBER_WORK, PARENTALRESPONSIBILITY, SOSPRIORITY,
      RELATIONTOPUPIL;
};

class CScholarpack {
 public:
  explicit CScholarpack(CParvistoPDoc* pDoc);
  virtual ~CScholarpack() = default;

  int RunHelper(const std::string& commandWord);
  int ReadStudents();
  void ReadContacts();
  int ReadAttendance(int lates, const std::string& session);
  void AddStudentToCurrentDay(PV_ADD_STUDENT_TO_CURRENT_DAY_ARGS);
  bool CheckDateGenerated(const CXmlDocument& xml);
  void CheckAttendanceCodeFile();

  std::string GetSession(const CXmlDocument& xml) const;
  void InsertContact();
  void ClearRecord() { m_Record = CScholarpackRecord(); }
  static std::string JoinAddress(const std::vector<std::string>& parts);
  static std::string AppendAddressPart(const std::string& text, const std::string& part);

 private:
  CScholarpackRecord m_Record;
  CParvistoPDoc* m_pDoc;
  mis::CHelperFrame m_Frame;
};

struct CTeacherCenterContact {
  std::string MisId, Title, Forenames, Surname, Relationship;
  int Priority = -1;
  std::string ParentalResponsibility, TelephoneHome, TelephoneWork, TelephoneMobile, Email,
      Address1, Address2, Town, County, Postcode;
};

class CTeacherCenter {
 public:
  explicit CTeacherCenter(CParvistoPDoc* pDoc);
  virtual ~CTeacherCenter() = default;

  void CheckHelperFiles();
  int RunHelper(const std::vector<std::string>& args, const std::string& commandWord,
                const std::vector<std::string>& outputs);
  void DeleteXmlFiles();
  // The helper runs alone when its file is missing; false when it was stopped at its
  // time limit.
  bool FetchStudents();
  int ReadStudents();
  int ReadSessionAttendance(int lates);
  int ContactExists(const std::string& contactId);

  void ClearContacts();
  void TraverseContactDataNodes(const std::vector<CXmlNode>& list);
  void ParseContactDataNodes(const CXmlNode& element, int slot);
  void ChooseContacts();
  void InsertFirstContact(int k);
  void UpdateSecondContact(int k, const std::string& firstId);

  // The helper's argument vectors: pupils, and attendance for the day given as
  // "%Y-%m-%d"; the log shows them from the service path on.
  std::vector<std::string> PupilArguments() const;
  std::vector<std::string> AttendanceArguments(const std::string& day) const;

  int m_nFirst = -1;
  int m_nSecond = -1;
  CTeacherCenterContact m_Contacts[50];

 private:
  CParvistoPDoc* m_pDoc;
  mis::CHelperFrame m_Frame;
};

// The Create Letters dialog without its window: one letter per chosen pupil from a letter
// template, filled from the school's details, the pupil's row and the parents' cached
// address, joined into one RTF file that is opened and may be recorded with the service.
// The report-file imports also build one, never shown, only to store parents' addresses.
#pragma once

#include <array>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

class CParvistoPDoc;
class CTemplateInfo;

// A pupil as Send Letter hands it over.
struct LetterPupil {
  std::string recId, forename, surname, year, reg, house, date;
};

class CCreateLetterDlg {
 public:
  enum Column {
    kLastName,
    kFirstName,
    kYear,
    kReg,
    kClass,
    kID,
    kStatus,
    kHouse,
    kLanguage,
    kYr,
    kRegHidden,
    kDate,
    kColumns
  };
  using Row = std::array<std::string, kColumns>;
  static const char* const kHeadings;
  static const char* const kNoLetter;  // "<Select a letter>"

  explicit CCreateLetterDlg(void* parent = nullptr);
  ~CCreateLetterDlg();

  void Init(CParvistoPDoc* pDoc, std::vector<LetterPupil> pupils);
  void OnInitDialog();
  void LoadSchoolDetails();
  void FillLetterList();
  void FillPupilList();
  void OnPupilSelect(int row);
  void OnLetterChange(int selection);
  void ShowLetterPreview();
  // The letters into one file: 1 written (and opened), 0 not.
  int CreateLetters();
  // One letter per row from the body, each filled, read and joined to the others with a
  // page break between them, written as one RTF document; each row is audited.
  std::string JoinLetters(const std::string& body, const std::string& letterId);
  std::string ReplacePlaceholders(const std::string& text) const;
  int FindTemplateByTitle(const std::string& title) const;
  std::string GetTemplateBody(int index) const;
  // The built-in instructions shown while no letter is chosen.
  static std::string Instructions();
  // The title as it may stand in a file name.
  static std::string FileTitle(const std::string& title);

  // The parents' address cache.
  void SaveParentAddress(const std::string& studentId, const std::string& address,
                         const std::string& salutation, CParvistoPDoc* pDoc = nullptr);
  void LoadParentAddress(const std::string& studentId, std::string* address,
                         std::string* salutation);
  int FetchParentAddress(const std::string& studentId);
  int GetParentAddressSIMS7(const std::string& studentId);
  void GetParentAddressG2();

  // The audit document.
  void CreateAuditDocument();
  void AddLetterAuditRecord(const std::string& studentId, const std::string& schoolId,
                            const std::string& letterId, const std::string& year,
                            const std::string& reg, const std::string& house,
                            const std::string& forename, const std::string& surname);
  std::string AuditXml() const;

  CParvistoPDoc* m_pDoc = nullptr;
  std::vector<LetterPupil> m_Pupils;
  std::unique_ptr<CTemplateInfo> m_pTemplates;

  // What the window shows.
  std::vector<std::string> m_LetterList;  // sorted, "<Select a letter>" among them
  int m_nLetter = 0;
  std::vector<Row> m_Rows;
  std::string m_strLetterCaption, m_strPreviewCaption;
  std::string m_strPreviewRtf;

  // Placeholder values.
  std::string m_strSchoolAddress, m_strParentAddress, m_strSalutation, m_strSchoolPhone,
      m_strHeadTitle, m_strHeadName, m_strSchoolEmail, m_strLastName, m_strFirstName, m_strToday,
      m_strSchoolName, m_strDateAbsent, m_strYear, m_strReg, m_strHouse, m_strRecID;

  // What Create made: the file and the letters' RTF; where letters.xml goes.
  std::string m_strLettersPath;
  std::string m_strLettersRtf;
  std::string m_strAuditPath;  // empty: letters.xml in the program folder
  // Send Letter on today's list: Create asks whether the students' calls still go, before
  // the letters open; the answer (IDYES, IDNO; 0 not asked) goes back to the command.
  bool m_bAskCalls = false;
  int m_nCallsAnswer = 0;
  // The RecIDs of the pupils whose letters were made: only their calls may give way to
  // the letters.
  std::vector<std::string> m_LetteredRecIDs;
  // The namespace of the audit document's root element.
  std::string m_strAuditNamespace = "parvisto.net";

 private:
  struct AuditRecord {
    std::array<std::string, 8> values;
  };
  // The current pupil's cached address and salutation, separators as paragraph marks.
  void TakeAddress();
  std::vector<AuditRecord> m_Audit;
};

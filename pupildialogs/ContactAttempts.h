// The contact attempts of one call without the window: the request to the service, the
// attempts it lists, the rows shown, and the CSV export.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

class CParvistoPDoc;

struct CContactAttempt {
  std::string telephone;
  std::string time;
  std::string duration;
  std::string reserved;
  std::string description;
};

class CContactAttemptsDlg {
 public:
  static constexpr int kMaxAttempts = 60;
  static const char* const kExportHeader;
  static const char* const kNoData;
  static const char* const kPrintTitle;
  // Prints the list: gets the title, the pupil's name and the date, true when it printed.
  using PrintFunction = std::function<bool(const std::string& title, const std::string& name,
                                           const std::string& date)>;

  CContactAttemptsDlg() = default;
  // Keeps the values and logs the opening; the window (or a test) then runs OnInitDialog.
  void Init(CParvistoPDoc* document, const std::string& callId, const std::string& pupilName,
            const std::string& date);
  // Reads the attempts (unless the call was never sent) and builds the rows.
  void OnInitDialog();
  // 1 when a reply was read, else 0.
  int GetContactAttempts();
  // The list's rows: Phone/Email, Time, Duration, Description.
  const std::vector<std::array<std::string, 4>>& Rows() const { return m_Rows; }
  std::string NameLabel() const { return "Student Name: " + m_strPupilName; }
  std::string DateLabel() const { return "Date: " + m_strDate; }
  // Print: the document's list-printing flag is up while `print` runs and down again
  // however it ends.
  bool OnPrint(const PrintFunction& print);
  // The rows as CSV under the export header; false when the file cannot be written.
  bool WriteCsv(const std::string& path) const;

  CParvistoPDoc* m_pDoc = nullptr;
  std::string m_strCallID;
  std::string m_strPupilName;
  std::string m_strDate;
  std::array<CContactAttempt, kMaxAttempts> m_Attempts;

 private:
  std::vector<std::array<std::string, 4>> m_Rows;
};

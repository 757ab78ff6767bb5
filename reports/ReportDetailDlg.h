// "Report Detail": every call of one pupil of a report view over the report's dates, with
// the parents' numbers of the selected call, its recorded message, printing and export.
// The window (reports/ui/) shows this object and passes its clicks on.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

class CParvistoPDoc;

class CReportDetailDlg {
 public:
  // Detail list columns; the last one, hidden, keeps a text reply apart from the call id.
  enum Column {
    kDate,
    kAdded,
    kReplied,
    kSession,
    kStatus,
    kResponse,
    kReason,
    kPhoneNo,
    kCallID,
    kFurtherInfo,
    kMsgPath,
    kTxtSentIt,
    kPhone1,
    kPhone2,
    kPhone3,
    kPhone4,
    kPhone5,
    kReply,
    kColumnCount
  };
  struct ColumnSpec {
    const char* heading;
    int width;  // 0 hides the column
  };
  static const std::array<ColumnSpec, kColumnCount>& Columns();
  using Line = std::array<std::string, kColumnCount>;

  explicit CReportDetailDlg(CParvistoPDoc* pDoc) : m_pDoc(pDoc) {}

  // The clicked main-list row as the call list hands it over (Line, RecID, Surname,
  // Forename, Year, Class, Count, From, To, Kind).
  void ReadRow(const std::map<std::string, std::string>& row);
  // Downloads and lists the detail; called once while the dialog starts.
  void GetData();
  // The web method of the report kind and the form body of the download.
  int Method() const;
  std::string RequestBody() const;
  // Copies the selected line's five numbers into the phone fields; -1 leaves them.
  void SelectLine(int line);
  // Double-click: plays the line's message, or says why there is none.
  void PlayMessage(int line);
  std::string PrintTitle() const;
  // What Print puts under the title: the pupil's name, then the date range.
  std::string PrintSubtitle() const;
  std::string PrintDates() const;
  // Export: the report-detail header, then the pupil's fields and each detail line.
  // Returns the number of lines written, -1 when no file was written.
  int Export();

  CParvistoPDoc* m_pDoc;
  int m_nItem = -1;
  std::string m_strFirstName, m_strLastName, m_strClass, m_strYear, m_strFrom, m_strTo,
      m_strRecords;
  std::string m_strPhone[5];
  std::string m_strPupilID, m_strReportKind;
  std::vector<Line> m_Lines;
};

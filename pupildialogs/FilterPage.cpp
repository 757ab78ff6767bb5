/*
 * Keeps one workstation's rows of the Filter table in step with two lists in memory: what can
 * still be filtered out and what already is. Choosing a kind reloads the lists from the database;
 * adding or removing updates them and writes to the table at once, so OnOK stores only the style.
 * The document must be set before OnInitDialog, which in turn sets the workstation number that the
 * list queries contain. CountFilters and LogFilters need neither step and cover all workstations.
 */
#include "pupildialogs/FilterPage.h"

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"
#include "pupildialogs/DialogQueries.h"
#include "pupildialogs/PupilPicker.h"
#include "reports/Wizard2a.h"

using pupildialogs::SqlLiteral;

int CFilterClassIDPage::CountFilters(CParvistoPDoc* document) {
  if (document == nullptr) return 0;
  return static_cast<int>(pupildialogs::QueryCount(*document, "SELECT count(*) FROM [Filter]", 0));
}

// Keeps the document it is given, so it works on a page that never had SetDocument called; with
// null it falls back on the one already held.
void CFilterClassIDPage::LogFilters(CParvistoPDoc* document) {
  if (document != nullptr) m_pDoc = document;
  if (m_pDoc == nullptr) return;
  pupildialogs::Rows rows;
  pupildialogs::QueryRows(*m_pDoc,
                          "SELECT [ID],[FilterData],[Forename],[Surname],[ClassID],[WSID],[House] "
                          "FROM [Filter] ORDER BY [WSID]",
                          &rows);
  for (const auto& r : rows) {
    m_pDoc->WriteLog("WSID:" + std::to_string(std::atoi(r[5].c_str())) +
                     " ID:" + std::to_string(std::atoi(r[0].c_str())) + "\t FilterData:" + r[1] +
                     "\t Forename:" + r[2] + "\t Surname: " + r[3] + "\t ClassID: " + r[4] +
                     "\t House: " + r[6]);
  }
  m_pDoc->WriteLog("End of filters");
}

void CFilterClassIDPage::OnInitDialog() {
  m_nKind = kYearGroup;
  m_strWSID = std::to_string(m_pDoc->WSID);
  m_bSeparate = m_pDoc->Filtersetup != 0;
  OnSelChangeFilterType(kYearGroup);
}

bool CFilterClassIDPage::Holds(const std::vector<Row>& list, const std::string& text) {
  for (const Row& row : list)
    if (row.classText == text) return true;
  return false;
}

// Appends, so the caller clears the list first. For years on workstation 4, filtered false asks
// for the distinct Yr values of Temp2 that are NOT IN that workstation's FilterData, and filtered
// true for those that are IN it.
void CFilterClassIDPage::FillList(std::vector<Row>& list, bool filtered) {
  const std::string a = filtered ? " IN" : " NOT IN";
  const std::string inner = " ( SELECT [FilterData] FROM [Filter] WHERE [WSID]=" + m_strWSID + ")";
  std::string column;
  switch (m_nKind) {
    // The style decides how a registration group is named: by Reg when Filtersetup is non-zero,
    // otherwise by Yr_Reg, the column SetYearRegGroups uses.
    case kRegGroup: column = m_pDoc->Filtersetup != 0 ? "Reg" : "Yr_Reg"; break;
    case kYearGroup: column = "Yr"; break;
    case kHouse: column = "House"; break;
    default: return;
  }
  pupildialogs::Rows rows;
  pupildialogs::QueryRows(*m_pDoc,
                          "SELECT DISTINCT [" + column + "] FROM [Temp2] where [" + column + "]" +
                              a + inner + " ORDER BY [" + column + "] ASC",
                          &rows);
  for (const auto& r : rows) list.push_back(Row{r[0], "", "", ""});
}

// A kind out of range leaves the page as it was. A return added between ShowWait and CloseWait
// would leave the wait display open.
void CFilterClassIDPage::OnSelChangeFilterType(int kind) {
  if (kind < kRegGroup || kind > kIndividual) return;
  m_nKind = kind;
  m_Available.clear();
  m_Filtered.clear();
  m_pDoc->ShowWait("Searching database");
  m_strSurname.clear();
  if (kind != kIndividual) {
    FillList(m_Available, false);
    FillList(m_Filtered, true);
    m_bPupilView = false;
    // Indexed by kind, which is 0 to 2 here because individuals take the other branch.
    static const char* const kTitles[3] = {"Filter Out Registration Groups",
                                           "Filter Out Year Groups", "Filter Out Houses"};
    m_strInstruction = std::string(kTitles[kind]) +
                       "\nTo filter, highlight group(s) and click 'Add to Filter' button\n";
  } else {
    m_strInstruction =
        "Filter Out Individual Students\nEnter surname, and click 'Add to Filter' button\nTo "
        "remove, highlight and click 'Remove Filter' button";
    m_bPupilView = true;
    pupildialogs::Rows rows;
    pupildialogs::QueryRows(*m_pDoc,
                            "SELECT [surname], [forename],[classID], [FilterData] FROM FILTER "
                            "WHERE [WSID]=" +
                                m_strWSID + " AND ID=3",
                            &rows);
    // The query's column order differs from Row's: the class is r[2], and FilterData, a pupil's
    // RecID, becomes the id that OnRemoveFilter deletes by.
    for (const auto& r : rows) m_Filtered.push_back(Row{r[2], r[0], r[1], r[3]});
  }
  m_pDoc->CloseWait();
}

void CFilterClassIDPage::AddGroupFilter(const std::string& value, int id) {
  pupildialogs::Execute(*m_pDoc, "INSERT INTO [FILTER] ([ID], [FilterData], [WSID]) VALUES (" +
                                     std::to_string(id) + ", " + SqlLiteral(value) + "," +
                                     m_strWSID + ")");
}

void CFilterClassIDPage::DeleteFilter(const std::string& value, int id) {
  // The kind is part of the key: removing a class must not take a year or house of the
  // same name with it.
  pupildialogs::Execute(*m_pDoc, "DELETE FROM [FILTER] WHERE [WSID]=" + m_strWSID +
                                     " AND [FilterData] = " + SqlLiteral(value) +
                                     " AND [ID]=" + std::to_string(id));
}

// Adding picks the year's groups not yet in the filter; removing picks those that are, including
// any added singly. If year 7 has 7A and 7B and 7A is already filtered, adding inserts only 7B.
// QueryRows has read the whole result before the first write changes the table it selects from.
int CFilterClassIDPage::SetYearRegGroups(const std::string& year, bool add) {
  pupildialogs::Rows rows;
  pupildialogs::QueryRows(*m_pDoc,
                          "SELECT DISTINCT [Yr_Reg] FROM [Temp2] where Yr=" + SqlLiteral(year) +
                              " AND [Yr_Reg]" + (add ? " NOT IN" : " IN") +
                              " ( SELECT [FilterData] from [Filter] WHERE [WSID]=" + m_strWSID +
                              ") ORDER BY [Yr_Reg] ASC",
                          &rows);
  for (const auto& r : rows) {
    if (add)
      AddGroupFilter(r[0], kRegGroup);
    else
      DeleteFilter(r[0], kRegGroup);
  }
  return 1;
}

void CFilterClassIDPage::OnAddToFilter(const std::vector<int>& rows) {
  if (m_bPupilView) {
    if (m_strSurname.empty()) {
      m_pDoc->MessageBox("Please enter a surname to filter out", "Parvisto", MB_OK);
      return;
    }
    m_bModified = true;
    CWizard2a wizard;
    // A cancelled dialog or an empty RecID writes nothing, since the RecID is the key for removing
    // the pupil later.
    if (wizard.DoModal(m_pDoc, m_strSurname, 0) != IDOK) return;
    const std::string recId = wizard.m_strRecID, forename = wizard.m_strForename,
                      surname = wizard.m_strSurname, yrReg = wizard.m_strClass;
    if (recId.empty()) return;
    pupildialogs::Execute(
        *m_pDoc,
        "INSERT INTO [FILTER] ([ID], [FilterData], [Forename], [Surname], [ClassID], [WSID]) "
        "VALUES (3, " +
            SqlLiteral(recId) + ", " + SqlLiteral(forename) + "," + SqlLiteral(surname) + "," +
            SqlLiteral(yrReg) + "," + m_strWSID + ")");
    m_Filtered.push_back(Row{yrReg, surname, forename, recId});
    return;
  }
  const std::vector<int> order = pupildialogs::BottomUp(rows, m_Available.size());
  if (order.empty()) {
    m_pDoc->MessageBox("Please select a year / reg group to filter out", "Parvisto", MB_OK);
    return;
  }
  m_bModified = true;
  // Each pass may erase its row, so the order has to run from the highest row down: erasing row 3
  // leaves row 1 in place, but erasing row 1 first would turn row 3 into row 2.
  for (int r : order) {
    const std::string value = pupildialogs::TrimLeft(m_Available[static_cast<size_t>(r)].classText);
    if (value.empty()) continue;
    if (!Holds(m_Filtered, value)) m_Filtered.push_back(Row{value, "", "", ""});
    if (m_nKind == kRegGroup) {
      AddGroupFilter(value, kRegGroup);
      m_pDoc->WriteLog("Classgrp filter added: " + value);
    } else if (m_nKind == kYearGroup) {
      // With Filtersetup 0 a year also brings in its registration groups, each as a row of its own
      // beside the year's.
      if (m_pDoc->Filtersetup == 0) SetYearRegGroups(value, true);
      AddGroupFilter(value, kYearGroup);
      m_pDoc->WriteLog("Year filter added: " + value);
    } else {
      AddGroupFilter(value, kHouse);
      m_pDoc->WriteLog("House filter added: " + value);
    }
    m_Available.erase(m_Available.begin() + r);
  }
}

void CFilterClassIDPage::OnRemoveFilter(const std::vector<int>& rows) {
  const std::vector<int> order = pupildialogs::BottomUp(rows, m_Filtered.size());
  if (order.empty()) return;
  m_bModified = true;
  for (int r : order) {
    // Copied because the erase below destroys the element while the delete and the log still need
    // its values.
    const Row row = m_Filtered[static_cast<size_t>(r)];
    const std::string value = pupildialogs::TrimLeft(row.classText);
    m_Filtered.erase(m_Filtered.begin() + r);
    // Individuals do not go back, since the pupil view has no list of available pupils.
    if (m_nKind != kIndividual && !Holds(m_Available, value))
      m_Available.push_back(Row{value, "", "", ""});
    switch (m_nKind) {
      case kRegGroup:
        DeleteFilter(value, kRegGroup);
        m_pDoc->WriteLog("Class grp deleted: " + value);
        break;
      case kYearGroup:
        SetYearRegGroups(value, false);
        DeleteFilter(value, kYearGroup);
        m_pDoc->WriteLog("Yr grp deleted: " + value);
        break;
      case kHouse:
        DeleteFilter(value, kHouse);
        m_pDoc->WriteLog("House deleted: " + value);
        break;
      default:
        // For a pupil the key is the RecID; classText holds the class and only goes to the log.
        DeleteFilter(row.id, kIndividual);
        m_pDoc->WriteLog("Individual deleted: " + row.classText);
        break;
    }
  }
}

// Filtersetup is changed before the settings are written and the views refreshed, so both steps
// run with the new style.
void CFilterClassIDPage::OnOK(bool separate) {
  m_bSeparate = separate;
  m_pDoc->Filtersetup = separate ? 1 : 0;
  m_pDoc->WriteCentralSettings();
  m_pDoc->RefreshViews();
}

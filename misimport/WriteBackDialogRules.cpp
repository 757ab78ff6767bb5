#include "misimport/WriteBackDialogRules.h"

#include <cstdlib>
#include <map>

#include "core/ParvistoPDoc.h"
#include "misimport/WriteBackDays.h"
#include "platform/Prompter.h"

void CWritebackAskRules::OnRadio(int id) {
  switch (id) {
    case 1475: m_Session = "AM"; break;
    case 1476: m_Session = "PM"; break;
    case 1477: m_Session = "ALL"; break;
    default: break;
  }
}

bool CWritebackAskRules::OnOK() {
  if (!m_Session.empty()) return true;
  m_pDoc->MessageBox("Please select an option, or cancel", "Parvisto", MB_OK);
  return false;
}

std::vector<std::string> CWriteBackLessonsRules::Lessons() const {
  std::vector<std::string> lessons;
  for (int i = 1; i <= m_pDoc->m_nMaxLessons; ++i) {
    std::string name = std::to_string(i);
    if (m_pDoc->m_nLessonMappingFlag != 0 && i <= kLessonMappingCapacity &&
        !m_pDoc->m_LessonMappings[i - 1].Two.empty())
      name = m_pDoc->m_LessonMappings[i - 1].Two;
    lessons.push_back(name);
  }
  return lessons;
}

bool CWriteBackLessonsRules::OnOK(int first, int last, const std::string& mark, Focus* focus) {
  m_nState = 0;
  *focus = kNone;
  const std::vector<std::string> lessons = Lessons();
  if (first >= 0 && last >= 0 && first > last) {
    m_pDoc->MessageBox(
        "Please recheck which lessons require a mark written back:\n\n'From lesson' must be less "
        "than or equal to 'To lesson'",
        "Parvisto", MB_OK);
    m_nState = 3;
  }
  const auto valid = [&](int i) { return i >= 0 && static_cast<size_t>(i) < lessons.size(); };
  if (m_nState == 0 && !valid(first)) m_nState = 1;
  if (valid(first)) m_FirstLesson = lessons[static_cast<size_t>(first)];
  if (m_nState == 0 && !valid(last)) m_nState = 2;
  if (valid(last)) m_LastLesson = lessons[static_cast<size_t>(last)];
  m_nFirst = first + 1;
  m_nLast = last + 1;
  switch (m_nState) {
    case 1:
      m_pDoc->MessageBox("Please select a valid 'start lesson'\nfrom the dropdown menu", "Parvisto",
                         MB_OK);
      *focus = kFirstList;
      return false;
    case 2:
      m_pDoc->MessageBox("Please select a valid 'end lesson'\nfrom the dropdown menu", "Parvisto",
                         MB_OK);
      *focus = kLastList;
      return false;
    case 3: return false;
    default: break;
  }
  m_Mark = m_pDoc->ValidateReasonCode(mark);
  if (m_Mark.empty()) {
    *focus = kMark;
    return false;
  }
  return true;
}

std::string CWritebackConfirmRules::DayText() const {
  return LocalDay(static_cast<std::time_t>(m_Day)).Text();
}

void CWritebackConfirmRules::OnManualLessons(const std::function<void()>& updating) {
  m_pDoc->WriteLog("Manually amending lesson marks for :" + m_Name);
  std::map<std::string, std::string> fields;
  if (m_pDoc->Prompter().RunDialog("CWriteBackLessons", fields) != IDOK) return;
  const std::string mark = fields["Mark"], first = fields["FirstLesson"],
                    last = fields["LastLesson"];
  const int firstNumber = std::atoi(fields["FirstNumber"].c_str());
  const int lastNumber = std::atoi(fields["LastNumber"].c_str());
  if (m_pDoc->WritebackConf != 0) {
    m_SessionBefore = m_pDoc->GetAttMarkEnq(m_Day, m_PupilID);
    m_LessonBefore = m_pDoc->GetLessonMarkEnq(m_Day, m_PupilID);
  }
  if (updating) updating();
  const std::string firstChar = mark.substr(0, 1);
  m_pDoc->WriteLog("Request to writeback lesson mark : " + firstChar + " From : " + first +
                   " To: " + last + "Date: " + DayText());
  if (!first.empty() && !last.empty() && !mark.empty())
    m_pDoc->ReportLessonWriteback(m_PupilID, firstChar, m_Day, m_Day, firstNumber, lastNumber, "",
                                  0);
  else
    m_pDoc->WriteLog("Writeback failed validation");
  if (m_pDoc->WritebackConf != 0) {
    m_SessionAfter = m_pDoc->GetAttMarkEnq(m_Day, m_PupilID);
    m_LessonAfter = m_pDoc->GetLessonMarkEnq(m_Day, m_PupilID);
    m_pDoc->WriteLog("AmendedMarks Marks for : " + m_PupilID + " " + m_SessionAfter + "  " +
                     m_LessonAfter);
  }
}

// The lookups of the pupil picker: the value lists of each group and the candidate lists,
// for the three dialogs built on it, with this workstation's exclusions.
#pragma once

#include <string>

namespace pupildialogs {

// The dialog a query is for: what it may list and which columns it reads.
enum class PickerKind { SelectStudents, FirstParent, Languages };
// The group list's entries, in list order.
enum PickerGroup {
  kGroupYear = 0,
  kGroupClass = 1,
  kGroupHouse = 2,
  kGroupIndividual = 3,
  kGroupWholeSchool = 4
};

// The exclusions of one workstation in one style (Filtersetup not 0: years and classes
// apart; 0: the combined year-and-class key).
class PickerExclusions {
 public:
  PickerExclusions(int wsid, bool separate) : m_ws(std::to_string(wsid)), m_separate(separate) {}
  // [col] NOT IN the FilterData of this workstation's rows of that kind (-1: any kind).
  std::string NotFiltered(const std::string& column, int id) const;
  // Every exclusion of the style, joined by AND: a pupil that the workstation filters out
  // is never offered, whichever way it is looked up.
  std::string AllOfStyle() const;
  bool Separate() const { return m_separate; }

 private:
  std::string m_ws;
  bool m_separate;
};

// The DISTINCT values of a group (year, class or house): the filtered query, or with
// `filtered` false the fallback over every pupil.
std::string ValueQuery(PickerKind kind, int group, const PickerExclusions& x, bool filtered);
// The candidates of a lookup; `value` is the chosen year, class or house, or the surname
// pattern as typed ("*" for any run of characters).
std::string CandidateQuery(PickerKind kind, int group, const PickerExclusions& x,
                           const std::string& value);
// The surname pattern of the Individual lookup as it goes into LIKE.
std::string SurnamePattern(const std::string& typed);

}  // namespace pupildialogs

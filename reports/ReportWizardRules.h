// What the report wizard's pages offer and what a finished wizard asks the service for.
#pragma once

#include <string>
#include <vector>

class CParvistoPDoc;

namespace reports {

// Page 1's report list, in its order.
const std::vector<std::string>& ReportNames();

// The number box of page 1 for a report: shown with its label and the entry to select,
// or hidden.
struct NumberBox {
  bool shown = false;
  std::string label;
  int selected = 0;
};
NumberBox NumberBoxFor(const std::string& report);
// The number box's entries "1" to "9".
std::vector<std::string> NumberEntries();

// Page 2's group list, in its order; "Individual Student" is not offered for
// interface type 6.
std::vector<std::string> GroupNames(int interfaceType);

// What page 2 shows for a group: nothing more, a list of values, or the name field.
struct GroupChoice {
  enum Kind { kNothing, kValues, kName } kind = kNothing;
  std::string prompt;
  enum Source { kYears, kClasses, kHouses } source = kYears;
};
GroupChoice GroupChoiceFor(const std::string& group);
// The houses of the pupil list that this workstation does not filter out, sorted, the
// empty ones left out.
std::vector<std::string> HouseGroups(CParvistoPDoc& doc);
// The values a group's value box lists.
std::vector<std::string> GroupValues(CParvistoPDoc& doc, GroupChoice::Source source);

// Page 2's Next: stay with a message, confirm a pupil first, or go on.
enum class Page2Step { kStay, kConfirmPupil, kGoOn };
Page2Step Page2Next(bool nameShown, const std::string& nameText, const std::string& group);
extern const char* const kEnterNameMessage;

// The group as the document keeps it and the service receives it: "Surname" goes as
// "Individual".
std::string StoredGroup(const std::string& group);

// The request of a report name; false for a name the command does not know.
struct ReportRequest {
  int method = 0;
  std::string group;
  std::string param;
  int number = 0;
};
bool RequestFor(const std::string& report, const std::string& group, const std::string& groupValue,
                const std::string& nameText, int numberIndex, ReportRequest* request);

}  // namespace reports

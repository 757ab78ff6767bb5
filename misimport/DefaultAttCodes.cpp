/*
 * Builds the text of a starting attendance-code list for interface types 8, 10 and 11.
 * CreateAttCodeArray asks for it when the school's code file is empty, writes it there and then
 * reads the file back, so a change here affects new files but not lists already kept. The
 * interface type picks the table, the separator and whether the last line is ended; one routine
 * joins the lines.
 */
#include "misimport/DefaultAttCodes.h"

#include <utility>
#include <vector>

namespace {

using Codes = AttCodeList;

// The first code is made of hyphens, the character that separates code and description in the
// other two lists; this one is written with " = ".
const Codes kSEEMIS = {
    {"---", "Present"},
    {"abs", "Absent"},
    {"tbc", "To be Confirmed"},
    {"Self Crt", "Self Certified (usually used by EMA pupils)"},
    {"lat", "late"},
    {"per", "Med/Dent"},
    {"una", "Unauthorised"},
    {"phl", "Authorised Parental Holiday"},
    {"dca", "Exceptional domestic circ. (authorised)"},
    {"dcu", "Exceptional domestic circumstances"},
    {"exl", "Extended leave with parental consent"},
    {"fld", "Field Trip"},
    {"sch", "In school but not in class"},
    {"lt2", "Late (arrives after mid-opening)"},
    {"med", "Medically certified"},
    {"mis", "Missing"},
    {"oat", "Other attendance out of school"},
    {"oua", "Other unauthorised absence"},
    {"uph", "Parental Holiday"},
    {"vis", "School visit"},
    {"sep", "Sickness with educational provision"},
    {"sty", "Study leave"},
    {"wrk", "Work Experience"},
};

const Codes kType10 = {
    {"H", "Annual Family Holiday (Agreed)"},
    {"P", "Approved Sporting Activity"},
    {"J", "Attending Interview"},
    {"B", "Educated Offsite"},
    {"V", "Educational Visit"},
    {"Y", "Enforced closure"},
    {"E", "Excluded"},
    {"I", "Illness (Not appointment)"},
    {"U", "Late after registration closed"},
    {"L", "Late before reg closed"},
    {"M", "Medical/Dental appointment"},
    {"N", "No reason yet provided"},
    {"C", "Other Authorised Circumstances"},
    {"/", "Present AM"},
    {"\\", "Present PM"},
    {"R", "Religious Observance"},
    {"S", "Study Leave"},
    {"T", "Traveller Absence"},
    {"O", "Unauthorised Absent /Parvisto"},
    {"W", "Work Experience"},
};

// Holds just what type 11 adds: its list is the 20 codes of kType10 followed by these 5.
const Codes kType11More = {
    {"D", "Dual registration"},
    {"F", "Extended Family Holiday"},
    {"G", "Familiy Holiday (not agreed)"},
    {"X", "Non-compulsory absence"},
    {"Z", "Pupil not yet on roll"},
};

}  // namespace

std::string AttCodeLines(const AttCodeList& codes, const char* separator, bool lastEnds) {
  std::string text;
  // Comparing i + 1 with the size, not i with size() - 1, avoids unsigned wrap-around. Two codes
  // with lastEnds false give one CR LF, between them; an empty list gives "".
  for (size_t i = 0; i < codes.size(); ++i) {
    text += std::string(codes[i].first) + separator + codes[i].second;
    if (lastEnds || i + 1 < codes.size()) text += "\r\n";
  }
  return text;
}

std::string DefaultAttCodesText(int interfaceType) {
  switch (interfaceType) {
    case 8: return AttCodeLines(kSEEMIS, " = ", true);
    case 10: return AttCodeLines(kType10, " - ", false);
    case 11: {
      // A copy, since kType10 must stay as it is for type 10.
      Codes all = kType10;
      all.insert(all.end(), kType11More.begin(), kType11More.end());
      return AttCodeLines(all, " - ", false);
    }
    default: return std::string();
  }
}

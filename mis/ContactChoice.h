// The choice of a pupil's two contacts among its contact records: the first two that
// qualify, then any later one of a lower positive priority takes the place of the kept
// one with the higher priority; the pair ends in priority order.
#pragma once

namespace mis {

// `inUse(c)` ends the scan at the first record not in use; `qualifies(c)` says whether a
// record may be chosen. Records have an int member Priority.
template <class Contact, class InUse, class Qualifies>
void ChooseTwoContacts(const Contact* contacts, int count, InUse inUse, Qualifies qualifies,
                       int* first, int* second) {
  *first = -1;
  *second = -1;
  for (int k = 0; k < count && inUse(contacts[k]); ++k) {
    if (!qualifies(contacts[k])) continue;
    if (*first < 0) {
      *first = k;
    } else if (*second < 0) {
      *second = k;
    } else if (contacts[k].Priority > 0) {
      int& higher = contacts[*second].Priority > contacts[*first].Priority ? *second : *first;
      if (contacts[k].Priority < contacts[higher].Priority) higher = k;
    }
  }
  if (*first >= 0 && *second >= 0 && contacts[*first].Priority > contacts[*second].Priority) {
    const int swap = *first;
    *first = *second;
    *second = swap;
  }
}

}  // namespace mis

// One pupil's CurrentDay row from its two contacts staged one SEEMISParent row per
// contact: which contacts and numbers go on the call list, their descriptions, then the
// INSERT (or, for a re-check, the UPDATE of the pupil's rows).
#pragma once

#include <string>

class CParvistoPDoc;

namespace mis {

struct ContactPairArgs {
  std::string recId, surname, forename, yrReg, yr, reg, session, marks;
  std::string firstContactId, secondContactId;
  int update = 0;
  std::string house, language;
};

// Which contact rows count under ParResp 1: those of contact order 1 or 2 (the readers
// that keep a contact's order), or those with a relationship (the by-contact import).
enum class PairRule { kContactOrder, kRelationship };

// Writes the row; true when the statement succeeded (the pupil is then marked selected).
// A language that is not a whole number writes no row and is logged.
bool WriteContactPair(CParvistoPDoc* doc, const ContactPairArgs& args, PairRule rule);

}  // namespace mis

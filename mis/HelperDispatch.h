// The document's roads into the helper-program readers, by interface type or MIS kind.
// Each builds its reader for one operation.
#pragma once

#include <optional>
#include <set>
#include <string>

class CParvistoPDoc;

namespace mis {

// MIS kinds 5 to 9: Progresso, Progresso REST, Scholarpack, TeacherCentre, DataShare.
bool IsHelperKind(int misKind);
// The day's pupil import of interface types 16 to 20, its result in *result (0: the
// pupil list could not be loaded); false for other types.
bool ReadHelperPupils(CParvistoPDoc& doc, int* result);
// The fetch step (core/FetchStep.h) of that import: the helper runs alone, writing no
// table. Nothing for other types.
void FetchHelperPupils(CParvistoPDoc& doc);
// The absence (lates 0) or late (1) search; false for other kinds.
bool SearchHelperAttendance(CParvistoPDoc& doc, int lates, int* count);
// One pupil's CurrentDay row through the contact reader of the school's kind.
bool WriteHelperContactRow(CParvistoPDoc& doc, const std::string& recId, const std::string& surname,
                           const std::string& forename, const std::string& yrReg,
                           const std::string& yr, const std::string& reg,
                           const std::string& session, const std::string& mark,
                           const std::string& parentRecId, const std::string& parentRecId2,
                           int update, const std::string& house, const std::string& language);
// The fetch step of a contact re-check: the helper's earlier files deleted and the
// helper run alone, writing no table.
void FetchHelperContacts(CParvistoPDoc& doc);
// In that fetch step, after the helper ran: each file the staging will be read again from,
// loaded as that read loads it. One that is cut, not well-formed or not of today stops the
// command there, before anything is cleared (said once, by the fetch step).
void CheckHelperContactFiles(CParvistoPDoc& doc);
// The MIS of a helper kind and its helper program, as the office knows them
// ("the Scholarpack helper program Gaskolin.exe").
std::string HelperProgramName(CParvistoPDoc& doc, int misKind);
// The staging read again in the write step of a contact re-check (after SEEMISParent was
// emptied), from what FetchHelperContacts fetched.
void RereadHelperContacts(CParvistoPDoc& doc);
// The contacts whose numbers the helper's files give apart from the pupils' files: those
// of the Progresso REST contacts answer (Contacts.xml), whose learners answer names the
// contacts. Nothing (nullopt) for the other kinds, whose files give each contact whole.
std::optional<std::set<std::string>> HelperContactsAnswered(CParvistoPDoc& doc);
// The Progresso helper's run for the parent contacts (ParentContacts.xml).
int FetchProgressoParentContacts(CParvistoPDoc& doc);
// Binds the start-up and first-run hooks of these kinds.
void ConnectHelperReaders(CParvistoPDoc& doc);

}  // namespace mis

// Hands one pupil to the contact reader of the school's MIS, which writes the pupil's
// call-list row. Shared by AddStudent and Select Students so both reach the same readers.
#pragma once

#include <string>
#include <unordered_set>

class CParvistoPDoc;
class OdbcSession;

namespace calllist {

// True when the school's call list has a row of the pupil for the session, or the service
// holds a call of today's for it (the day's calls in the Last Day Used list).
bool IsListed(CParvistoPDoc& doc, const std::string& recId, const std::string& session);

// The pupils of the school's call list for the session (and those called today, as
// IsListed counts them), as ListedKey gives them, read in
// one query: a loop over many pupils in one transaction looks each one up here instead of
// asking the database once a pupil. False when the query fails.
bool ReadListed(CParvistoPDoc& doc, const std::string& session,
                std::unordered_set<std::string>* listed);
// The school's pupils whose call (or record of a call not made) went up today (in the Last Day Used list) and who are
// not on the call list: after a Force New Day on the same date they are left out of the
// searches. Read on `session`, the document's local session when null; 0 when unread.
long long CountCalledEarlierToday(CParvistoPDoc& doc, OdbcSession* session = nullptr);
// What the office is told of them: empty for none.
std::string CalledEarlierText(long long pupils);
// A pupil's RecID as the list compares it: without regard to the case of ASCII letters.
std::string ListedKey(const std::string& recId);

// False, with nothing written, when the pupil is in the call list for that session already.
// With `listed` (from ReadListed, in the same transaction) the pupil is looked for there,
// and a pupil written is added to it.
bool AddStudentContacts(CParvistoPDoc& doc, const std::string& recId, const std::string& surname,
                        const std::string& forename, const std::string& yrReg,
                        const std::string& yr, const std::string& reg, const std::string& session,
                        const std::string& mark, const std::string& parentRecId,
                        const std::string& parentRecId2, const std::string& house,
                        const std::string& language, const std::string& homeLanguage,
                        std::unordered_set<std::string>* listed = nullptr);

}  // namespace calllist

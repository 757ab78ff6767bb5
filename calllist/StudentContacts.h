// Hands one pupil to the contact reader of the school's MIS, which writes the pupil's
// call-list row. Shared by AddStudent and Select Students so both reach the same readers.
#pragma once

#include <string>

class CParvistoPDoc;

namespace calllist {

// True when the school's call list has a row of the pupil for the session.
bool IsListed(CParvistoPDoc& doc, const std::string& recId, const std::string& session);

// False, with nothing written, when the pupil is in the call list for that session already.
bool AddStudentContacts(CParvistoPDoc& doc, const std::string& recId, const std::string& surname,
                        const std::string& forename, const std::string& yrReg,
                        const std::string& yr, const std::string& reg, const std::string& session,
                        const std::string& mark, const std::string& parentRecId,
                        const std::string& parentRecId2, const std::string& house,
                        const std::string& language, const std::string& homeLanguage);

}  // namespace calllist

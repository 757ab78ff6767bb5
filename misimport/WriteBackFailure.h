// What the office is told when a mark it asked to write back did not reach the MIS, on
// every write-back road: the pupil, the mark, the sessions not written and what to do.
#pragma once

#include <string>
#include <vector>

class CParvistoPDoc;

// The pupil as the office knows them: `name` when given, else the name the day's pupil
// list holds, with the MIS id ("Ann Smith (MIS id 12)"); the MIS id alone when neither
// has a name.
std::string WriteBackPupil(CParvistoPDoc& doc, const std::string& pupilId, const std::string& name);

// "The mark N for Ann Smith (MIS id 12) did not reach SIMS: AM 05/03/2026, PM 05/03/2026."
// and what to do about it. `notWritten` lists the sessions and days; empty when the MIS
// did not say which.
std::string WriteBackFailureText(const std::string& mis, const std::string& pupil,
                                 const std::string& mark,
                                 const std::vector<std::string>& notWritten);

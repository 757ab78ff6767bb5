#include "misimport/WriteBackFailure.h"

#include "core/ParvistoPDoc.h"
#include "platform/OdbcParam.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

std::string WriteBackPupil(CParvistoPDoc& doc, const std::string& pupilId,
                           const std::string& name) {
  std::string known = name;
  OdbcSession* session = doc.GetLocalSession();
  OdbcQuery pupil;
  if (known.find_first_not_of(' ') == std::string::npos && session != nullptr &&
      SUCCEEDED(pupil.Open(*session, "SELECT [Forename], [Surname] FROM Temp2 WHERE [RecID] = ?",
                           {OdbcParam::Text(pupilId)})) &&
      pupil.MoveFirst() == S_OK)
    known = pupil.GetText(0) + " " + pupil.GetText(1);
  if (known.find_first_not_of(' ') == std::string::npos) return "the pupil with MIS id " + pupilId;
  return known + " (MIS id " + pupilId + ")";
}

std::string WriteBackFailureText(const std::string& mis, const std::string& pupil,
                                 const std::string& mark,
                                 const std::vector<std::string>& notWritten) {
  std::string sessions;
  for (const std::string& s : notWritten) sessions += (sessions.empty() ? "" : ", ") + s;
  return "The mark " + mark + " for " + pupil + " did not reach " + mis +
         (sessions.empty() ? std::string(".") : ": " + sessions + ".") +
         "\n\nPlease enter the mark in " + mis + " yourself. The day log says what " + mis +
         " answered.";
}

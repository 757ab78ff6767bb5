/*
 * Turns a problem number into the title, text, question, icon type and help link of a message box,
 * and supplies the matching log line and sound. BuildErrorMessage looks the number up in a fixed
 * table and fills the caller's content from the row, adding run-time detail where the row asks for
 * it. Number 0 is the free-form case, whose title and text come from the caller. The log line and
 * the Yes-button choice use their own tests on number and title, so a new table row may need
 * changes there too. The last functions put system error codes into words.
 */
#include "core/ErrorMessages.h"

#include <cstdio>
#include <cstring>

namespace {

// Shared by the table rows and YesOpensHelpPage, which compares titles by text. A row that should
// not lead to the help page has to use this constant.
const char kUpdateTitle[] = "Important Update to Parvisto";
const char kHelpQuestion[] = "Click 'Yes' for help in fixing this";
const char kHereQuestion[] = "Click here for help in fixing this";
const char kChecklistQuestion[] = "Click 'Yes' below for upgrade checklist";

// clang-format off
const NumberedProblem kProblems[] = {
  {0, kMessageWarning, "", "", "", false},
  {123, kMessageWarning, kUpdateTitle,
   "This version of Parvisto is compatable with SIMS Attendance 7\n\nThis gives you additional functions, including the ability to write back to Lesson Monitor\n\nDo you want to upgrade now?",
   " ", false},
  {124, kMessageWarning, kUpdateTitle,
   "This version of Parvisto is compatable with SIMS Attendance 7\n\nThis gives you additional functions, including the ability to write back to Lesson Monitor\n\nYour school has opted to use this, but your workstation needs a Parvisto update to continue. Upgrade now?",
   " ", false},
  {125, kMessageWarning, kUpdateTitle,
   "The application has detected an update to files which work with SIMS Attendance 7\n\nThis update is essential to the working of Parvisto with SIMS\n\nOnce the update is complete, you will need to re-run Parvisto. Upgrade now?",
   " ", false},
  {126, kMessageWarning, kUpdateTitle,
   "The application has detected an update to files which work with Integris G2\n\nThis update is essential to the working of Parvisto with G2\n\nOnce the update is complete, you will need to re-run Parvisto. Upgrade now?",
   " ", false},
  {191, kMessageError, "Problem with internet connection",
   "Parvisto is being denied access to the internet\nIf your school uses Web Security software please ensure you are logged in",
   kHelpQuestion, false},
  {195, kMessageError, "Database needs to be repaired",
   "Parvisto's own database at your school is damaged.\nThis can occur if the progam was closed whilst it was busy,\nor if there have been network problems in school.",
   kHelpQuestion, false},
  {290, kMessageError, "Absence Report is out of date",
   "Parvisto checks to see if the report is for todays absences\n\nPlease export your reports from SEEMIS Click and Go for today",
   kHelpQuestion, false},
  {327, kMessageError, "Problem with Windows Media Player",
   "The version of Windows Media Player installed on your machine\nis not compatable with Parvisto\nThis will prevent the playback of parent messages",
   kHelpQuestion, false},
  {336, kMessageError, "Unable to connect to Parvisto",
   "Please ensure your internet connection is working and try again.\nIf this problem persists consult your schools IT contact\nAdditional information: ",
   kHelpQuestion, true},
  {339, kMessageError, "Unable to connect to e1",
   "If this problem persists consult your schools IT contact\nAdditional information: ",
   kHelpQuestion, true},
  {366, kMessageError, "Absence Report is out of date",
   "Parvisto checks to see if the report is for todays absences\n\nPlease export your reports from Apollo for today",
   kHereQuestion, false},
  {399, kMessageWarning, "Please refer to upgrade checklist",
   "To proceed with upgrade, please close down and restart Parvisto now\n\n\nPlease review upgrade checklist so you are aware of all implications before updating - thank you.",
   kChecklistQuestion, false},
  {400, kMessageWarning, "Administrator access rights required",
   "It has been detected that you do not have sufficient access rights to upgrade.\n\nPlease have your IT contact log onto this machine with administrator access.\n\nPlease press 'Yes' button below and print off instructions on how to perform this important upgrade",
   kChecklistQuestion, false},
  {401, kMessageWarning, kUpdateTitle,
   "Parvisto needs to download new files to allow future updates to work properly\n\nThe process should only take a minute - sorry for the inconvenience",
   "", false},
  {408, kMessageWarning, "Problem detected with update",
   "Parvisto needs to download new files to allow future updates to work properly\n\nPlease have your IT contact log onto this machine with administrator access.\n\nPlease press 'Yes' button below and print off instructions on how to perform this important upgrade",
   " ", false},
  {448, kMessageError, "Report files are out of date",
   "Parvisto checks to see if the report is for todays data\n\nPlease export your reports from Waulton Samuel for today",
   kHereQuestion, false},
};
// clang-format on

}  // namespace

// The first match wins, so a second row with the same number would never be found. The pointer
// refers to the static table, so it stays valid and must not be freed; an unlisted number gives
// null.
const NumberedProblem* FindNumberedProblem(int number) {
  for (const NumberedProblem& problem : kProblems)
    if (problem.number == number) return &problem;
  return nullptr;
}

// The host is inserted as it stands, so it must come without a scheme or trailing slash. The
// number becomes the search text: 195 gives a link ending in "text_to_search=195".
std::string KnowledgeBaseLink(const std::string& helpHost, int number) {
  return "https://" + helpHost +
         "/2006/help/logged_in/knowledge_base/direct_search.cfm?text_to_search=" +
         std::to_string(number);
}

bool BuildErrorMessage(int number, const std::string& detail, const std::string& title,
                       const std::string& helpHost, ErrorMessageContent& content) {
  const NumberedProblem* problem = FindNumberedProblem(number);
  // An unlisted number leaves content exactly as the caller passed it, so the result must be
  // checked before content is used.
  if (!problem) return false;
  content.type = problem->type;
  content.link = KnowledgeBaseLink(helpHost, number);
  content.question = problem->question;
  // Row 0 supplies only the type and an empty question; the caller's title and detail fill the
  // rest. For other numbers the title argument is ignored.
  if (number == 0) {
    content.title = title;
    content.explanation = detail;
    return true;
  }
  content.title = problem->title;
  content.explanation = problem->explanation;
  // Only rows whose text ends in "Additional information: " set this flag. For 336, a detail of
  // "timeout" ends the text with "Additional information: timeout", and an empty one with
  // "Additional information: none". In rows without the flag, detail is dropped.
  if (problem->appendsDetail) content.explanation += detail.empty() ? "none" : detail;
  return true;
}

// The number is not checked against the table, so an unlisted 999 still gives "Error MsgBox
// displaying KB999". The update group is chosen by number, not title: 408 belongs to it although
// its row has a different title.
std::string ErrorMessageLogLine(int number) {
  switch (number) {
    case 123:
    case 124:
    case 125:
    case 401:
    case 408:
      return "Important Update to Parvisto error msg displayed (" + std::to_string(number) + ")";
    default: return "Error MsgBox displaying KB" + std::to_string(number);
  }
}

// Expects the title as BuildErrorMessage set it; the comparison is exact, so any change in wording
// or case gives true.
bool YesOpensHelpPage(const std::string& title) { return title != kUpdateTitle; }

// The names are Windows system sound events, which follow the user's sound scheme. Any other type
// gives an empty string, not null.
const char* MessageBoxSoundAlias(int type) {
  switch (type) {
    case kMessageError: return "SystemHand";
    case kMessageWarning: return "SystemExclamation";
    case kMessageInformation: return "SystemAsterisk";
    default: return "";
  }
}

std::string SystemErrorText(int code) {
  // The C library makes up "Unknown error N" for a code it has no text for.
  const char* text = std::strerror(code);
  // The 13 is the length of "Unknown error", so the match ignores the number that follows. Such
  // codes are rewritten in hexadecimal below: 9999 becomes "Unknown error 0x270F".
  if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) {
    char buffer[40];
    // The fixed text takes 16 characters and a 64-bit value at most 16 digits, so 40 bytes suffice
    // with the terminator. A negative code prints as its large unsigned equivalent.
    std::snprintf(buffer, sizeof buffer, "Unknown error 0x%0lX", static_cast<unsigned long>(code));
    return buffer;
  }
  // Copied at once because strerror may reuse its buffer on the next call. The copy can then be
  // trimmed of trailing line breaks, so it fits inside a longer sentence.
  std::string result = text;
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

// The code is given in decimal here, so an unknown one appears in both forms: "Open failed with
// error 9999: Unknown error 0x270F".
std::string SystemErrorMessage(const std::string& operation, int code) {
  return operation + " failed with error " + std::to_string(code) + ": " + SystemErrorText(code);
}

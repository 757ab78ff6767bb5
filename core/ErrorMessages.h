// The numbered problems that staff can act on: their texts, the help page each one links
// to, and the log lines and sounds of the program's message box.
#pragma once

#include <string>

enum MessageBoxType { kMessageError = 1, kMessageWarning = 2, kMessageInformation = 3 };

// One entry of the table. An empty question makes a plain notice with OK; a question of
// one blank looks empty but still gives the box Yes and No.
struct NumberedProblem {
  int number;
  int type;
  const char* title;
  const char* explanation;
  const char* question;
  // 336 and 339 append the caller's detail text (or "none") to the explanation.
  bool appendsDetail;
};

// What the message box shows for one problem.
struct ErrorMessageContent {
  int type = kMessageWarning;
  std::string link;
  std::string title;
  std::string explanation;
  std::string question;
};

// The entry of `number`, null when the number has none.
const NumberedProblem* FindNumberedProblem(int number);

// The knowledge-base search page of `number` on the help host, over HTTPS.
std::string KnowledgeBaseLink(const std::string& helpHost, int number);

// Fills `content` for `number`; false (and `content` untouched) for a number without an
// entry. Number 0 takes the caller's title and detail text as title and explanation.
bool BuildErrorMessage(int number, const std::string& detail, const std::string& title,
                       const std::string& helpHost, ErrorMessageContent& content);

// The day-log line written before the box is shown (also for numbers without an entry).
std::string ErrorMessageLogLine(int number);

// Yes on the update questions only answers them; on every other problem it also opens
// the help page.
bool YesOpensHelpPage(const std::string& title);

// The system sound alias of a box type; empty for a type without one.
const char* MessageBoxSoundAlias(int type);

// The system's text for an error code without its final line break, or
// "Unknown error 0x%0lX" when the system has none.
std::string SystemErrorText(int code);

// "%s failed with error %d: %s", of any length.
std::string SystemErrorMessage(const std::string& operation, int code);

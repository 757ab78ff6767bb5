/*
 * Builds the two texts of an amended report: a bounded response value from the reason and its
 * stored text message, and the form body that carries such a value with its date and identifiers.
 */
#include "server/AmendedReport.h"

#include <cctype>

#include "core/TextHelpers.h"

namespace amended {

namespace {

std::string WithoutBrackets(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '[' && c != ']') out.push_back(c);
  return out;
}

// Drops every run from a "<" to the first ">" after it; a "<" without one stays.
std::string WithoutTags(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      const size_t close = text.find('>', i + 1);
      if (close != std::string::npos) {
        i = close + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

}  // namespace

std::string ResponseValue(const std::string& reason, const std::string& textMessage) {
  std::string message = WithoutBrackets(textMessage);
  std::string value = reason;
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
  // The length is tested again once the tags are gone, since a message of nothing but tags shrinks
  // to empty. "Ill " with "[<b>Flu</b>]" gives "Ill [Flu]".
  if (message.size() > 1) {
    message = WithoutBrackets(WithoutTags(message));
    if (message.size() > 1) value += " [" + message + "]";
  }
  bool cut = false;
  std::string kept = CutToCharacters(value, 199, &cut);
  // The cut may have taken the closing bracket, so one is put back; the result can then reach 200
  // characters.
  if (cut && kept.back() != ']') kept += "]";
  return kept;
}

std::string FormBody(const std::string& dateExpected, const std::string& response, long long callId,
                     long long languageId) {
  return "DateExpected=" + CleanString(dateExpected, 1) + "&Response=" + CleanString(response, 1) +
         "&CallID=" + std::to_string(callId) + "&LanguageID=" + std::to_string(languageId);
}

}  // namespace amended

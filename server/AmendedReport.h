// One amended call report as the service's report update takes it: the response value
// built from the amended reason and the text message stored with it, and the form body.
#pragma once

#include <string>

namespace amended {

// The reason without trailing white space, then " [" + the text message + "]" when the
// message (without brackets and <...> runs) is longer than one character; cut to 199
// characters with a closing "]" when longer.
std::string ResponseValue(const std::string& reason, const std::string& textMessage);

// "DateExpected=...&Response=...&CallID=...&LanguageID=..." with the texts as form values.
std::string FormBody(const std::string& dateExpected, const std::string& response, long long callId,
                     long long languageId);

}  // namespace amended

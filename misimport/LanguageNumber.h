// The message-language number of a home-language text, from the document's language
// list.
#pragma once

#include <string>

class CParvistoPDoc;

namespace misimport {

// The LanguageID of the first listed language whose code is the text's first three
// characters; the search stops at the first entry without a description; 0 when none.
int LanguageNumberFor(const CParvistoPDoc& doc, const std::string& homeLanguage);

}  // namespace misimport

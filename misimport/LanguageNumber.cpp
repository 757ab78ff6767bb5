/*
 * Finds a language number by walking the document's list in order, within both its count and its
 * capacity; "ENGB" is looked up as "ENG".
 */
#include "misimport/LanguageNumber.h"

#include "core/ParvistoPDoc.h"

namespace misimport {

int LanguageNumberFor(const CParvistoPDoc& doc, const std::string& homeLanguage) {
  const std::string code = homeLanguage.substr(0, 3);
  for (int i = 0; i < doc.m_nLanguageCount && i < kLanguageCapacity; ++i) {
    const LanguageEntry& entry = doc.m_Languages[i];
    if (entry.Description.empty()) break;
    if (entry.FirstLanguageCode == code) return entry.LanguageID;
  }
  return 0;
}

}  // namespace misimport

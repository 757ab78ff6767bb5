// The document's text, date and side-file helpers.
#include "core/DateHelpers.h"
#include "core/ParvistoPDoc.h"
#include "core/SideFiles.h"
#include "core/TextHelpers.h"
#include "platform/PlainFile.h"

// Each member hands its arguments to the free function of the same name, some adding document
// state such as DataFilePath or a file pointer. The leading :: is needed: without it the name
// would find the member itself.
std::string CParvistoPDoc::CleanString(const std::string& text, int mode) const {
  return ::CleanString(text, mode);
}

std::int64_t CParvistoPDoc::ParseDateText(const std::string& date, const std::string& time,
                                          std::int32_t* result) const {
  return ::ParseDateText(date, time, result);
}

TwoStringRecord CParvistoPDoc::SplitXMLDateTime(const std::string& text) {
  return ::SplitXMLDateTime(text, m_LastXMLDateTime);
}

std::int64_t CParvistoPDoc::OpenDetailRewriteFile() {
  return ::OpenDetailRewriteFile(DataFilePath, m_pDetailRewriteFile);
}

std::int64_t CParvistoPDoc::OpenLessonMappingFile() {
  // The pointer is local, so whatever the call leaves in it is destroyed on return and the caller
  // gets only the result code.
  std::unique_ptr<CPlainFile> file;
  return ::OpenLessonMappingFile(DataFilePath, file);
}

std::int64_t CParvistoPDoc::OpenAttCodesFile(const std::string& folder) {
  // The member pointer outlives this call; CloseFiles closes the file if one is set.
  return ::OpenAttCodesFile(folder, m_pAttCodesFile);
}

std::int64_t CParvistoPDoc::CreateNoParentsFile(const std::string& folder) {
  return ::CreateNoParentsFile(folder, m_pNoParentsFile);
}

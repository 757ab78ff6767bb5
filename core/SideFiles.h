#pragma once

#include "platform/PlainFile.h"

#include <cstdint>
#include <memory>
#include <string>

// The document's side files at their fixed places. Each call opens the file, moves to its
// end and returns its length, and puts the file object into `file`; when the open fails it
// returns -1 and leaves `file` as it was. Folders are in the settings' form.

// `dataFilePath`\Parvisto\DetailRewrite.INI, only when it exists, read and write.
std::int64_t OpenDetailRewriteFile(const std::string& dataFilePath,
                                   std::unique_ptr<CPlainFile>& file);

// `dataFilePath`\Parvisto\LessonMapping.INI, only when it exists, read and write.
std::int64_t OpenLessonMappingFile(const std::string& dataFilePath,
                                   std::unique_ptr<CPlainFile>& file);

// `folder`\Attcodes.ini, created when missing, read and write. 0 tells the caller that
// the file is new or empty.
std::int64_t OpenAttCodesFile(const std::string& folder, std::unique_ptr<CPlainFile>& file);

// `folder`\NoParents.txt (callers pass the log folder), always emptied; returns 0.
std::int64_t CreateNoParentsFile(const std::string& folder, std::unique_ptr<CPlainFile>& file);

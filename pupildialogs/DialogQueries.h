// The local-database reads and writes that the pupil and call dialogs share: statements
// built as text on the CurrentDay table object's session, values quoted the one way.
#pragma once

#include <string>
#include <vector>

#include "platform/HResult.h"

class CParvistoPDoc;

namespace pupildialogs {

// A value as an SQL literal: between apostrophes, each apostrophe inside doubled, so that
// a stored value (a group, a RecID, a surname pattern) is matched exactly.
std::string SqlLiteral(const std::string& value);

using Rows = std::vector<std::vector<std::string>>;
// Every row of the query, each column as text (NULL as ""); false when it cannot be opened.
bool QueryRows(CParvistoPDoc& doc, const std::string& sql, Rows* rows);
// The first column of the first row as a number; `fallback` when there is none.
long long QueryCount(CParvistoPDoc& doc, const std::string& sql, long long fallback = 0);
// One statement without a result set through the CurrentDay table object.
HRESULT Execute(CParvistoPDoc& doc, const std::string& sql);

// Leading blanks off.
std::string TrimLeft(const std::string& text);
bool StartsWith(const std::string& text, const std::string& prefix);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
std::string Upper(std::string text);
// Every `from` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

}  // namespace pupildialogs

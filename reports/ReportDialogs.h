// The report, export and text-message services that the document calls.
#pragma once

#include <string>

#include "core/SharedRecords.h"
#include "reports/Excel.h"

class CParvistoPDoc;

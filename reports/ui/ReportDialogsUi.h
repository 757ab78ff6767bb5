// The report dialogs, registered by name with the program's prompter.
#pragma once

#include "platform/ui/WxPrompter.h"

class CParvistoPDoc;

void RegisterReportDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc);

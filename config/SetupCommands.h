// The document's commands of the News Updates entry and the Quickstart Guide.
#pragma once

class CParvistoPDoc;

void OnNewsUpdates(CParvistoPDoc& doc);
void OnQuickstartGuide(CParvistoPDoc& doc);

// A command whose changes to the shared local database could not be saved because of the
// database file itself: it can only be read on this computer, or another workstation
// holds it. The office is told that, not an internet problem, and what to do.
#pragma once

#include <string>

#include "platform/OdbcError.h"

class CParvistoPDoc;

// Forgets the database problems met so far, before a command starts its steps.
void ForgetDatabaseProblems(CParvistoPDoc& doc);

// When a statement of `command` met such a problem since ForgetDatabaseProblems, logs
// the driver's text and the message and shows the message; true then.
bool ReportDatabaseProblem(CParvistoPDoc& doc, const std::string& command);

// What a full disk, or one that could not be written, did to the database, in words:
// "the disk that holds its database is full."
std::string DiskProblemText(OdbcWriteProblem problem);

// The message for the office: what is wrong with the database `file`, and what to do
// before running `command` again.
std::string DatabaseProblemMessage(OdbcWriteProblem problem, const std::string& file,
                                   const std::string& command);

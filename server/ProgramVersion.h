// The program version that the service is told about: in the version report, beside the
// service's latest build in the log, and in the OtherInfo of the call uploads.
#pragma once

inline constexpr char kProgramVersion[] = "4.104";

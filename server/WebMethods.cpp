/*
 * Maps the numbers of the web service's methods to their names through a fixed table.
 * FindWebMethod is the way in: it checks the number and hands out a pointer to the entry, or null
 * when the number has no method.
 */
#include "server/WebMethods.h"

namespace {

// The position in the table is the method's number, so an entry put in or taken out in the middle
// would shift the numbers of those after it; a new method goes at the end, with the size raised to
// match. Entry 43 has a null name to keep 44 and later in place. Numbers 0 and 1 share a name and
// differ in their second value, so a name alone does not identify an entry.
const WebMethod kMethods[64] = {
    {"GetResp", 2},                      // 0
    {"GetResp", -1},                     // 1
    {"GetCheckPhoneReport", 4},          // 2
    {"UpdateVersionPh", -1},             // 3
    {"GetVersion2", -1},                 // 4
    {"ChangePassword", -1},              // 5
    {"GetSchoolDetails", -1},            // 6
    {"SetSchoolDetails", -1},            // 7
    {"AddCallNewSP", -1},                // 8
    {"CheckCallIDs", -1},                // 9
    {"StopAllCalls", -1},                // 10
    {"GetPersistantReport2", 3},         // 11
    {"StopSingleCall334", -1},           // 12
    {"GetReportDetail", -1},             // 13
    {"GetReportDetail_cp", -1},          // 14
    {"AddCall2New", -1},                 // 15
    {"UpdateReports334", -1},            // 16
    {"GetLastUsed", 2},                  // 17
    {"UpdateVersionRM", -1},             // 18
    {"UpdateVersion", -1},               // 19
    {"UpdateVersionCMIS", -1},           // 20
    {"GetLastAbsent3803", -1},           // 21
    {"getLastAbsent_cmis3803", -1},      // 22
    {"GetLanguages", -1},                // 23
    {"LogUpload", -1},                   // 24
    {"AddToBlockList", -1},              // 25
    {"RemoveFromBlockList", -1},         // 26
    {"ShowBlockList", -1},               // 27
    {"CheckUserPW", -1},                 // 28
    {"ChangeUserPW", -1},                // 29
    {"AddUserName", -1},                 // 30
    {"ShowAllUsers", -1},                // 31
    {"DeleteUserName", -1},              // 32
    {"EditUserName", -1},                // 33
    {"ResetUserPW", -1},                 // 34
    {"CheckUserPermissions", -1},        // 35
    {"UpdatePVVersions", -1},            // 36
    {"UploadMotherTongueData", -1},      // 37
    {"GetMotherTongue", -1},             // 38
    {"QueryNumTraceReport", 4},          // 39
    {"QueryActionLookup", -1},           // 40
    {"QueryTxtFailReport", 4},           // 41
    {"CheckAdminUserPW", -1},            // 42
    {nullptr, -1},                       // 43 has no method
    {"GetServiceStatus", -1},            // 44
    {"CheckForEmergencyContact", -1},    // 45
    {"AddEmergencyContact", -1},         // 46
    {"GetMessageTemplates", -1},         // 47
    {"CreateMessageTemplate", -1},       // 48
    {"EditMessageTemplate", -1},         // 49
    {"DeleteMessageTemplate", -1},       // 50
    {"SetMessageTemplates", -1},         // 51
    {"GetCallAttempts", -1},             // 52
    {"AddLetterAuditTrail", -1},         // 53
    {"GetUnallocSMS", -1},               // 54
    {"GetItemisedSMSInfo", -1},          // 55
    {"AddSendSMSMsg", -1},               // 56
    {"GetItemisedSMSInfoUnalloc", -1},   // 57
    {"CheckForLongnumber", -1},          // 58
    {"AddSendSMSMsgUnalloc", -1},        // 59
    {"CheckAdminUserPWHash", -1},        // 60
    {"CheckUserPWHash", -1},             // 61
    {"AdvisePVOfWriteBackSetting", -1},  // 62
    {"AddWritebackInfo", -1},            // 63
};

}  // namespace

// Callers must be ready for null: 63 gives the last entry, while 43 and 64 give null. The entry
// belongs to the table, lasts as long as the program and must not be freed.
const WebMethod* FindWebMethod(unsigned number) {
  // The range test comes first, so the table is not read past its end. As the number is unsigned,
  // a negative value converted to it becomes very large and is turned away here too.
  if (number >= sizeof kMethods / sizeof kMethods[0] || !kMethods[number].name) return nullptr;
  return &kMethods[number];
}

/*
 * Translates between web method numbers and names by scanning one constant table, so both
 * directions read the same rows and there is no state to set up first. A number or name without a
 * row is an ordinary result, told to the caller by an empty string or -1. The numbers need not be
 * contiguous: 43 has no row, so NameOf(43) is empty.
 */
#include "testing/servicesim/MethodTable.h"

#include <utility>

namespace pv::sim {

namespace {
// Row order matters where a name occurs twice: NumberOf keeps the last match, so the GetResp row
// for 1 must stay after the row for 0.
const std::pair<unsigned, const char*> kMethods[] = {
    {0, "GetResp"},
    {1, "GetResp"},
    {2, "GetCheckPhoneReport"},
    {3, "UpdateVersionPh"},
    {4, "GetVersion2"},
    {5, "ChangePassword"},
    {6, "GetSchoolDetails"},
    {7, "SetSchoolDetails"},
    {8, "AddCallNewSP"},
    {9, "CheckCallIDs"},
    {10, "StopAllCalls"},
    {11, "GetPersistantReport2"},
    {12, "StopSingleCall334"},
    {13, "GetReportDetail"},
    {14, "GetReportDetail_cp"},
    {15, "AddCall2New"},
    {16, "UpdateReports334"},
    {17, "GetLastUsed"},
    {18, "UpdateVersionRM"},
    {19, "UpdateVersion"},
    {20, "UpdateVersionCMIS"},
    {21, "GetLastAbsent3803"},
    {22, "getLastAbsent_cmis3803"},
    {23, "GetLanguages"},
    {24, "LogUpload"},
    {25, "AddToBlockList"},
    {26, "RemoveFromBlockList"},
    {27, "ShowBlockList"},
    {28, "CheckUserPW"},
    {29, "ChangeUserPW"},
    {30, "AddUserName"},
    {31, "ShowAllUsers"},
    {32, "DeleteUserName"},
    {33, "EditUserName"},
    {34, "ResetUserPW"},
    {35, "CheckUserPermissions"},
    {36, "UpdatePVVersions"},
    {37, "UploadMotherTongueData"},
    {38, "GetMotherTongue"},
    {39, "QueryNumTraceReport"},
    {40, "QueryActionLookup"},
    {41, "QueryTxtFailReport"},
    {42, "CheckAdminUserPW"},
    {44, "GetServiceStatus"},
    {45, "CheckForEmergencyContact"},
    {46, "AddEmergencyContact"},
    {47, "GetMessageTemplates"},
    {48, "CreateMessageTemplate"},
    {49, "EditMessageTemplate"},
    {50, "DeleteMessageTemplate"},
    {51, "SetMessageTemplates"},
    {52, "GetCallAttempts"},
    {53, "AddLetterAuditTrail"},
    {54, "GetUnallocSMS"},
    {55, "GetItemisedSMSInfo"},
    {56, "AddSendSMSMsg"},
    {57, "GetItemisedSMSInfoUnalloc"},
    {58, "CheckForLongnumber"},
    {59, "AddSendSMSMsgUnalloc"},
    {60, "CheckAdminUserPWHash"},
    {61, "CheckUserPWHash"},
    {62, "AdvisePVOfWriteBackSetting"},
    {63, "AddWritebackInfo"},
};
}  // namespace

std::string MethodTable::NameOf(unsigned number) {
  for (const auto& m : kMethods)
    if (m.first == number) return m.second;
  return {};
}

int MethodTable::NumberOf(const std::string& name) {
  int found = -1;
  // Runs through the whole table instead of stopping at a match: for GetResp, found becomes 0 and
  // then 1. Returning early here would change that answer to 0.
  for (const auto& m : kMethods)
    if (name == m.second) found = static_cast<int>(m.first);
  return found;
}

}  // namespace pv::sim

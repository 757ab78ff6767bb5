// CMIS relationship codes: loaded into CMISRelations with their default choice, listed,
// and looked up one by one by the contact readers.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "cmis/CMIS.h"
#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcParam.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"

namespace {

const std::array<const char*, 8> kDefaultCodes = {"PAM", "PAF", "PAR", "FOS",
                                                  "STP", "GRP", "CAR", "GRD"};

}  // namespace

int CCMIS::GetRelationCodes(CParvistoPDoc* pDoc) {
  const std::string P = Prefix(pDoc);
  CCurrentDayTable& local = pDoc->GetCurrentDayTable();
  pDoc->WriteLog("*** New Relation Codes ***");
  // CMIS is read first, with the shared database free: no other workstation waits on
  // CMIS's answer.
  struct Code {
    std::string code, name;
    int selected;
  };
  std::vector<Code> codes;
  int selectedCount = 0;
  const int read = ForEachCMISRow(
      pDoc,
      "SELECT ClassId, Name FROM " + P + "[CLASSIFICATIONS] WHERE [Type]='STU_CAT14' AND SetId='" +
          pDoc->CleanString(pDoc->SetID, 0) + "'",
      [&](const CCMIS::Row& q) {
        const std::string code = pDoc->CleanString(Text(q, 1), 0);
        const bool isDefault =
            std::find(kDefaultCodes.begin(), kDefaultCodes.end(), code) != kDefaultCodes.end();
        codes.push_back({code, pDoc->CleanString(Text(q, 2), 0), isDefault ? 1 : 0});
      });
  if (read < 0) {
    // The stored codes are not thrown away for an answer that did not come.
    pDoc->WriteLog("The relationship codes could not be read from CMIS - none were changed");
    pDoc->WriteLog("*** End of New Relation Codes ***");
    return 0;
  }
  {
    // Transaction: the old codes' delete and the new codes' inserts, nothing else; one
    // commit instead of one per code, and a failure leaves the codes as they were.
    std::unique_ptr<OdbcTransaction> transaction;
    if (local.m_pSession != nullptr && local.m_pSession->IsOpen())
      transaction = std::make_unique<OdbcTransaction>(*local.m_pSession, true);
    local.ExecuteSQL("DELETE * FROM [CMISRelations]");
    for (const Code& c : codes) {
      selectedCount += c.selected;
      pDoc->WriteLog(c.code + " " + c.name + " " + std::to_string(c.selected));
      // A code already present (RelCode compares without regard to case) is left out,
      // and that is no error. Bound values: one prepared statement for every code.
      if (local.m_pSession == nullptr) continue;
      local.m_hr = local.m_pSession->ExecuteSQL(
          "INSERT INTO [CMISRelations]([RelCode],[RelName],[Selected]) SELECT ?, ?, ? "
          "WHERE NOT EXISTS (SELECT 1 FROM [CMISRelations] WHERE [RelCode] = ?)",
          {OdbcParam::Text(c.code), OdbcParam::Text(c.name), OdbcParam::Int(c.selected),
           OdbcParam::Text(c.code)});
    }
    if (transaction && FAILED(transaction->Commit()))
      pDoc->WriteLog("The relationship codes could not be stored: " +
                     local.m_pSession->LastErrorText());
  }
  pDoc->WriteLog("*** End of New Relation Codes ***");
  if (selectedCount == 0 && pDoc->ParResp == 1) {
    pDoc->MessageBox(
        "Please select relationship codes / meanings that Parvisto can retrieve parent contact "
        "info for",
        "Parvisto", MB_OK);
    std::map<std::string, std::string> fields;
    pDoc->Prompter().RunDialog("CRelationsDlg", fields);
  }
  return selectedCount;
}

int CCMIS::ReadRelationCodes(CParvistoPDoc* pDoc) {
  int count = 0;
  ForEachLocalRow(pDoc, "SELECT [RelCode],[RelName],[Selected] FROM [CMISRelations]",
                  [&](const CCMIS::Row& q) {
                    pDoc->WriteLog(Text(q, 1) + " " + Text(q, 2) + " " + std::to_string(Int(q, 3)));
                    ++count;
                  });
  if (count == 0) pDoc->WriteLog("*** No Relation codes found - checking in CMIS ***");
  return count;
}

int CCMIS::IsRelationSelected(const std::string& code, CParvistoPDoc* pDoc, std::string& name) {
  name.clear();
  OdbcSession* session = pDoc->GetLocalSession();
  if (session == nullptr) return 0;
  const std::string cleaned = pDoc->CleanString(code, 0);
  auto* known = CFetchStep::Relations();
  if (known != nullptr) {
    const auto found = known->find(cleaned);
    if (found != known->end()) {
      name = found->second.name;
      return found->second.selected;
    }
  }
  OdbcQuery query;
  // The code comes from the MIS: it is bound, never spliced into the statement, and
  // cleaned as the stored codes were.
  if (FAILED(query.Open(*session,
                        "SELECT [Selected],[RelName] FROM [CMISRelations] WHERE [RelCode]=?",
                        {OdbcParam::Text(cleaned)})))
    return 0;
  const HRESULT first = query.MoveFirst();
  // A code that is not in the table is an answer too; a read that failed is not kept.
  if (first != S_OK) {
    if (known != nullptr && !FAILED(first)) (*known)[cleaned] = CFetchStep::Relation{};
    return 0;
  }
  const std::vector<std::string_view> values(query.Values().begin(), query.Values().end());
  const Row row(values.data(), values.size(), query.Nulls());
  name = Text(row, 2);
  if (known != nullptr) (*known)[cleaned] = CFetchStep::Relation{Int(row, 1), name};
  return Int(row, 1);
}

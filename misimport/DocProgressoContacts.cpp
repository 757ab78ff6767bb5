// The version-1 Progresso parent contacts: ParentContacts.xml from the helper's
// "contacts" command into SEEMISParent (one row per contact) and the pupils' two links.
#include <exception>

#include "core/ParvistoPDoc.h"
#include "mis/HelperFrame.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"

namespace {

struct PupilLink {
  std::string relationship, number, pupilId;
};

std::string WithoutBlanks(std::string s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// "(Mother,1,1234)(Father,2,1240)": at most ten links; a malformed one stays empty.
std::vector<PupilLink> ParsePupilLinks(const std::string& text) {
  std::vector<PupilLink> links;
  size_t open = text.find('(');
  while (open != std::string::npos && links.size() < 10) {
    const size_t close = text.find(')', open + 1);
    const std::string link =
        close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
    PupilLink entry;
    const size_t comma1 = link.find(',');
    const size_t comma2 = comma1 == std::string::npos ? comma1 : link.find(',', comma1 + 1);
    if (comma2 != std::string::npos && comma1 > 0) {
      entry.relationship = link.substr(0, comma1);
      entry.number = WithoutBlanks(link.substr(comma1 + 1, comma2 - comma1 - 1));
      entry.pupilId = WithoutBlanks(link.substr(comma2 + 1));
    }
    links.push_back(entry);
    open = text.find('(', open + 1);
  }
  return links;
}

}  // namespace

int CParvistoPDoc::GetParentContactDataProgresso() {
  ShowWait("Setting up Parent Data", false, false);
  mis::CHelperFrame frame(this, "Progresso", "Fennimor.exe");
  WriteLog("Apppath: " + frame.ProgramFolder() + "\\Progresso\\Fennimor.exe contacts");
  frame.Run({G2Un, "contacts"}, "contacts", {"ParentContacts.xml"});
  CXmlDocument xml;
  int read = 0;
  if (frame.TimedOut()) {
    CloseWait();
    return 0;
  }
  std::unique_ptr<OdbcTransaction> transaction = frame.BeginWrite();
  try {
    if (frame.Load("ParentContacts.xml", &xml)) {
      WriteLog("ParentContacts.xml load ok");
      std::vector<std::string> v;
      for (const CXmlNode& contact : xml.GetElementsByTagName("Contact")) {
        ++read;
        mis::ReadChildren(this, contact,
                          {"ContactID", "Title", "Surname", "Forename", "EmailAddress",
                           "MobileNumber", "PhoneNumber", "Relationship"},
                          &v);
        const std::string& id = v[0];
        for (const PupilLink& link : ParsePupilLinks(v[7])) {
          if (link.relationship.empty()) break;
          if (link.number != "1" && link.number != "2") continue;
          if (mis::ContactExists(this, id) == 0 && !id.empty())
            mis::RunStatement(
                this,
                "INSERT INTO [SEEMISParent]([RecID],[Par1FirstName],[Par1LastName],[Par1Title],"
                "[Par1HomeNo], [Par1MobileNo], [Par1WorkNo], [Par1Email], [Par1Rel], "
                "[Par1ContactNo]) VALUES ('" +
                    id + "', '" + v[3] + "','" + v[2] + "','" + v[1] + "','" + v[6] + "','" + v[5] +
                    "','','" + v[4] + "','" + link.relationship + "', '" + link.number + "')",
                "Parent1 contact insert failed: ");
          const std::string links = GetParentRecIDList(link.pupilId);
          const std::string first = links.substr(0, links.find(','));
          const std::string second = links.substr(links.find(',') + 1);
          const std::string where = "' WHERE [RecID] = '" + link.pupilId + "'";
          if (first.empty())
            mis::RunStatement(this, "UPDATE Temp2 SET ParentRecID = '" + id + where,
                              "Update failed: ");
          else if (second.empty() && first != id)
            mis::RunStatement(this, "UPDATE Temp2 SET ParentRecID2 = '" + id + where,
                              "Update2 failed: ");
        }
      }
    }
    frame.CloseLinks();
    frame.Commit(transaction, "GetParentContactDataProgresso");
  } catch (const std::exception& e) {
    frame.Abandon(transaction,
                  std::string("Unspecified Error in GetParentContactDataProgresso: ") + e.what(),
                  "Unspecified Error occured");
    read = 0;
  }
  CloseWait();
  return read;
}

// A CMIS pupil's postal address and salutation for the letters to parents, composed from
// the parental contacts' home addresses and stored in the local table Address.
#include <algorithm>
#include <string>
#include <vector>

#include "cmis/CMIS.h"
#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/Prompter.h"

namespace {

const char* const kContactError =
    "Parvisto was unable to retrieve parent contact information for your selected "
    "pupil(s)\nThis is likely to be a problem in the settings\nPlease contact Parvisto Support "
    "for advise";

// The widths of the Address columns.
constexpr size_t kAddressWidth = 255;
constexpr size_t kSalutationWidth = 200;

// Names such as O'Brien would end the quoted literals of the SQL built in GetAddressData, so
// apostrophes are dropped rather than doubled: O'Brien is stored as OBrien.
std::string WithoutApostrophes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\''), text.end());
  return text;
}

// Shortens a text to its column's width in characters and logs the loss with the pupil's id. The
// caller removes apostrophes first, so the width counts only characters that are really stored.
std::string CutLogged(CParvistoPDoc* pDoc, const std::string& studentId, const char* what,
                      const std::string& text, size_t width) {
  bool cut = false;
  std::string kept = CutToCharacters(text, width, &cut);
  if (cut)
    pDoc->WriteLog(std::string(what) + " of " + studentId + " cut to " + std::to_string(width) +
                   " characters");
  return kept;
}

}  // namespace

// Merges the pupil's counted contacts into one address and salutation, then writes them to the
// local Address table. It returns 1 when the relations cannot be read or no address was found,
// otherwise 0. With no address found a row is still written, and a failed write is only logged, so
// 0 does not prove that the row was stored.
int CCMIS::GetAddressData(const std::string& studentId, CParvistoPDoc* pDoc) {
  const std::string P = Prefix(pDoc);
  const std::string set = pDoc->CleanString(pDoc->SetID, 0);
  const std::string student = pDoc->CleanString(studentId, 0);
  std::vector<Relation> relations;
  const int rows = ReadRelations(studentId, pDoc, relations);
  if (rows < 0) {
    pDoc->WriteLog("An error occured getting Parent Contact Data");
    pDoc->MessageBox(kContactError, "Parvisto", MB_OK);
    return 1;
  }

  std::string address, postcode, salutation;
  bool firstTaken = false, secondHandled = false;
  for (const Relation& r : relations) {
    if (!ContactCounts(r, pDoc)) continue;
    bool found = false;
    std::string home, post, salut;
    const int opened =
        ForEachCMISRow(pDoc,
                       "SELECT [HomeAddress],[HomePostCode],[HomeSalut] FROM " + P +
                           "[NSCONTACTS] WHERE [ContactId]=" + std::to_string(r.ContactID) +
                           " AND [SetId]='" + set + "'",
                       [&](const CCMIS::Row& q) {
                         // Returning here only skips a row, it does not stop the reading; the flag
                         // is what keeps the first row's values.
                         if (found) return;
                         found = true;
                         home = Text(q, 1);
                         post = Text(q, 2);
                         salut = Text(q, 3);
                       });
    // A contact that cannot be read is logged and passed over, so one failure does not cost the
    // pupil the other contacts.
    if (opened < 0) {
      const OdbcSession* session = pDoc->GetCMISDatabase().m_pSession;
      pDoc->WriteLog("Error getting temp student data:\n" +
                     (session ? session->LastErrorText() : std::string()));
    }
    if (found) {
      // The first priority 1 contact sets address, postcode and salutation, replacing anything
      // taken before it. The next contact of priority 2 or lower in number only adds its
      // salutation: "Mr Smith" at priority 1 and then "Mrs Jones" at priority 2 give "Mr Smith and
      // Mrs Jones" at the first one's address. Two contacts of priority 1 are joined in the same
      // way.
      if (!firstTaken && r.Priority == 1) {
        address = home;
        postcode = post;
        salutation = salut;
        firstTaken = true;
      } else if (!secondHandled && r.Priority <= 2) {
        // Without an address so far, this contact supplies all three values instead of being
        // appended to a blank one.
        if (address.empty()) {
          address = home;
          postcode = post;
          salutation = salut;
        } else if (!salutation.empty()) {
          salutation += " and " + salut;
        }
        secondHandled = true;
      } else if (!firstTaken && r.Priority <= 2 && address.empty()) {
        address = home;
        postcode = post;
        salutation = salut;
      }
    }
    // The pupil's own record can override the salutation composed from the contacts, which is why
    // this follows the merge. Setting 1 takes PostalTitle and 2 takes HomeSalut; when the row is
    // missing or the query fails, the composed salutation stays.
    if (pDoc->CMISSalutation >= 1) {
      const std::string sql = "SELECT [PostalTitle], [HomeSalut] FROM " + P +
                              "[NSTUPERSONAL] WHERE [SetId]='" + set +
                              "' AND [NSTUPERSONAL].[StudentId] = '" + student + "'";
      pDoc->WriteLog(sql);
      bool pupilRow = false;
      std::string postalTitle, homeSalut;
      const int pupilRows = ForEachCMISRow(pDoc, sql, [&](const CCMIS::Row& q) {
        if (pupilRow) return;
        pupilRow = true;
        postalTitle = Text(q, 1);
        homeSalut = Text(q, 2);
      });
      if (pupilRows < 0) {
        pDoc->WriteLog("Failed to return data from query ");
      } else if (!pupilRow) {
        pDoc->WriteLog("No data to return data from query ");
      } else {
        if (pDoc->CMISSalutation == 1) salutation = postalTitle;
        if (pDoc->CMISSalutation == 2) salutation = homeSalut;
        pDoc->WriteLog("Using Salutation : " + salutation);
      }
    }
  }
  // Decided before the text is joined, because the stored value contains at least the line break
  // and so is never empty.
  const int result = address.empty() ? 1 : 0;

  salutation =
      CutLogged(pDoc, studentId, "Salutation", WithoutApostrophes(salutation), kSalutationWidth);
  const std::string stored =
      CutLogged(pDoc, studentId, "Address",
                WithoutApostrophes(address) + "\r\n" + WithoutApostrophes(postcode), kAddressWidth);
  const std::string school = std::to_string(pDoc->SchID);
  CCurrentDayTable& table = pDoc->GetCurrentDayTable();
  pDoc->WriteLog("insert addr data: " + studentId + " " + stored + " " + salutation + " " + school);
  // The insert is tried first, and any result but S_OK leads to an update of the pupil's row.
  const HRESULT inserted = table.ExecuteSQL(
      "INSERT INTO Address ([StudentID],[Addr1],[Salutation], [SchoolID]) VALUES ('" + student +
      "','" + stored + "','" + salutation + "','" + school + "')");
  if (inserted != S_OK) {
    pDoc->WriteLog("update addr data: " + studentId + " " + stored + " " + salutation + " " +
                   school);
    const std::string update = "UPDATE Address SET [Addr1]='" + stored + "',[Salutation]='" +
                               salutation + "' WHERE [StudentID]='" + student + "'";
    if (table.ExecuteSQL(update) != S_OK) pDoc->WriteLog("Warning failed to update: " + update);
  }
  return result;
}

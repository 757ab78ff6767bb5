// SIMS 7 pupils into Temp2 from the bridge's pupil document, a pupil's home language, and
// the relationship codes of the bridge.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "mis/SIMS.h"
#include "misimport/LanguageNumber.h"
#include "misimport/Sims7Pupils.h"
#include "platform/Clock.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/PathMap.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"

namespace {

// Loads SIMS 7 pupils into Temp2 and the relationship codes into CMISRelations, asking the bridge
// through CSIMS. GetTempStudentDataSIMS7 gets the pupil document, saves a copy, reads every pupil
// and home language, and only then opens its transaction and writes the rows. FetchSims7Pupils
// makes the same kinds of request without writing to the tables and records in CFetchStep whether
// the list could be had. The pupil and count requests log in and ask again once when the first
// answer shows it is needed. Failures of the document's own bridge object are read through
// GetSIMS().LastFailure().
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A leaving date "yyyy-mm-ddT..." whose day has begun: the pupil has left.
bool HasLeft(const std::string& leaving, std::time_t now) {
  // The date is the part before the 'T'; a text without one is not taken as a date, and the pupil
  // counts as still here.
  const size_t t = leaving.find('T');
  if (t == std::string::npos) return false;
  int y = 0, m = 0, d = 0;
  char extra = 0;
  // Exactly three fields must be read. The fourth, extra, catches anything after the day, so
  // "2024-07-19x" reads four and is refused.
  if (std::sscanf(leaving.substr(0, t).c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &extra) != 3 ||
      m < 1 || m > 12 || d < 1 || d > 31)
    return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  // Lets mktime work out whether summer time applies on that day, so the result is local midnight
  // in either half of the year.
  tm.tm_isdst = -1;
  const std::time_t midnight = std::mktime(&tm);
  // A leaving date of today already counts as left, because its midnight lies behind the present
  // moment; tomorrow's does not.
  return midnight != static_cast<std::time_t>(-1) && midnight < now;
}

// The copy of the pupil document, kept beside the day logs and readable by this user only.
void SaveStudentsCopy(CParvistoPDoc& doc, const std::string& text) {
  const std::string folder =
      pv::MapPath(doc.LogFilePath.empty() ? std::string("C:\\Parvisto\\Logs\\") : doc.LogFilePath);
  const std::filesystem::path path = std::filesystem::path(folder) / "students.xml";
  std::error_code ec;
  // The old copy is removed first so that the new one starts as a fresh file. Having none to
  // remove is no error, as ec is not looked at.
  std::filesystem::remove(path, ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The rights are narrowed while the file is still empty, before any pupil's details are written
  // into it.
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace, ec);
  out << text;
  // Also catches a file that could not be opened. The exception ends GetTempStudentDataSIMS7's
  // work before any pupil is read, so no rows are written.
  if (!out) throw std::runtime_error("students.xml could not be saved in " + folder);
}

// A pupil of the pupil document, its texts cleaned (the leaving date as it stands).
struct Sims7Student {
  std::string personId, forename, surname, yearGroup, reg, house, rollMode, leaving;
};

// An element that is missing leaves its text empty, and unknown elements are passed over. The
// leaving date is not cleaned because HasLeft needs its exact form.
Sims7Student ReadStudent(const CParvistoPDoc& doc, const CXmlNode& student) {
  Sims7Student s;
  for (const CXmlNode& child : student.Children()) {
    if (!child.IsElement()) continue;
    const std::string name = child.Name();
    const std::string value = child.Text();
    if (name == "PersonID")
      s.personId = doc.CleanString(value, 0);
    else if (name == "Forename")
      s.forename = doc.CleanString(value, 0);
    else if (name == "Surname")
      s.surname = doc.CleanString(value, 0);
    else if (name == "YearGroup")
      s.yearGroup = doc.CleanString(value, 0);
    else if (name == "RegGroup")
      s.reg = doc.CleanString(value, 0);
    else if (name == "House")
      s.house = doc.CleanString(value, 0);
    else if (name == "RollMode")
      s.rollMode = doc.CleanString(value, 0);
    else if (name == "DateOfLeaving")
      s.leaving = value;
  }
  return s;
}

// The bridge's answer when it is no longer logged in to SIMS.
bool NotLoggedIn(const std::string& text) {
  // Compares the 25 characters of the phrase and lets any text follow. The spelling is the
  // bridge's own and must stay as it is to match.
  return text.compare(0, 25, "General exception occured") == 0;
}

// The number SIMS gives a pupil, which the bridge asks about; none when the id is not a
// whole number.
std::optional<long> PersonNumber(const std::string& personId) {
  char* end = nullptr;
  const long id = std::strtol(personId.c_str(), &end, 10);
  // The empty text needs its own test, since strtol would read it as 0 and stop at its end. "1234"
  // gives 1234, while "12a" gives none.
  if (personId.empty() || *end != '\0') return std::nullopt;
  return id;
}

}  // namespace

namespace misimport {

// A negative count means the question failed. It is asked once more if the login's answer begins
// with "0", which stands for success; the result can still be negative after that.
long AskSims7StudentCount(CParvistoPDoc& doc) {
  CSIMS sims(&doc.Prompter());
  long count = sims.GetStudentCount7();
  if (count < 0 && sims.LoginToSIMS7(doc.SIMSQLLogin, doc.SIMSQLPassword).compare(0, 1, "0") == 0)
    count = sims.GetStudentCount7();
  return count;
}

// Uses a bridge object of its own, so the failure has to be copied out before it goes. Pass
// nullptr when only the text matters; a failure of the first request is logged in either case.
std::string AskSims7StudentsXml(CParvistoPDoc& doc, MisFailure* failure) {
  CSIMS sims(&doc.Prompter());
  std::string text = sims.GetStudentsXml7();
  if (sims.LastFailure())
    doc.WriteLog("COM error in GetTempStudentDataSIMS7: " + sims.LastFailure().message + " " +
                 sims.LastFailure().description);
  if (NotLoggedIn(text) &&
      sims.LoginToSIMS7(doc.SIMSQLLogin, doc.SIMSQLPassword).compare(0, 1, "0") == 0)
    text = sims.GetStudentsXml7();
  // Taken after the possible second request, so the caller sees the object's latest state rather
  // than that of the first try.
  if (failure != nullptr) *failure = sims.LastFailure();
  return text;
}

// Asks the bridge for the count, the list and, when languages are in use, each pupil's home
// language. The count and language answers are not used here; what is recorded is whether the list
// of pupils was given and could be read.
void FetchSims7Pupils(CParvistoPDoc& doc) {
  AskSims7StudentCount(doc);
  doc.UpdateWait("Getting Student Data", true, false, "");
  MisFailure failure;
  const std::string text = AskSims7StudentsXml(doc, &failure);
  CFetchStep::Run run;
  CXmlDocument document = doc.CreateXMLDocument();
  if (failure) {
    run.detail = "SIMS did not answer for the list of pupils (" + failure.message +
                 (failure.description.empty() ? "" : ": " + failure.description) + ")";
  } else if (text.empty()) {
    run.detail = "SIMS did not answer for the list of pupils (it gave an empty answer)";
  } else if (NotLoggedIn(text)) {
    // The answer is cut to 200 characters to keep the message short.
    run.detail = "SIMS did not answer for the list of pupils (" + text.substr(0, 200) + ")";
  } else if (!document.LoadXML(text)) {
    run.detail = "the list of pupils SIMS gave could not be read";
  } else if (doc.Language != 0) {
    for (const CXmlNode& student : document.GetElementsByTagName("Student"))
      if (const std::optional<long> id = PersonNumber(ReadStudent(doc, student).personId))
        doc.GetSIMS().GetStudentHomeLanguage7(*id);
  }
  // Every branch that finds a problem sets detail, and that alone marks the run as failed. A new
  // failure branch must set it too.
  run.failed = !run.detail.empty();
  CFetchStep::Keep("TP7_getXMLstudents", run);
}

}  // namespace misimport

// Answers the number of pupils gone through in the document, including those left out of Temp2 for
// want of a surname. pupilCount only sets the range of the progress display.
int CParvistoPDoc::GetTempStudentDataSIMS7(int pupilCount) {
  SetWaitRange(pupilCount, 0);
  const std::string text = misimport::AskSims7StudentsXml(*this, nullptr);

  int count = 0;
  int languagesFailed = 0;
  MisFailure firstLanguageFailure;
  OdbcSession* session = GetLocalSession();
  // Declared outside the try block because the commit comes after the catch.
  std::unique_ptr<OdbcTransaction> transaction;
  try {
    CXmlDocument document = CreateXMLDocument();
    if (!document.LoadXML(text))
      WriteLog("The SIMS pupil document could not be read: " + text.substr(0, 200));
    SaveStudentsCopy(*this, text);
    const std::vector<CXmlNode> nodes = document.GetElementsByTagName("Student");
    WriteLog("Total Students found in GetTempStudentDataSIMS7: " + std::to_string(nodes.size()));
    // Every pupil's home language is asked of the bridge before the list is written: the
    // transaction below holds the shared database, and a bridge round trip a pupil would
    // keep every other workstation from writing for the whole load.
    std::vector<Sims7Student> students;
    // Runs in step with students: entry i belongs to pupil i. With languages switched off an empty
    // text is still added, so the indexes agree.
    std::vector<std::string> homeLanguages;
    for (const CXmlNode& node : nodes) {
      students.push_back(ReadStudent(*this, node));
      homeLanguages.push_back(
          Language != 0 ? CleanString(GetStudentHomeLanguageSIMS7(students.back().personId), 0)
                        : std::string());
      if (Language != 0 && GetSIMS().LastFailure()) {
        // Only the first failure is kept for the message, the later ones being just counted.
        if (languagesFailed == 0) firstLanguageFailure = GetSIMS().LastFailure();
        ++languagesFailed;
      }
    }
    // The transaction's scope: the pupils' rows of the list, to one commit; nothing is
    // asked of SIMS inside it.
    if (session != nullptr) transaction = std::make_unique<OdbcTransaction>(*session, true);
    // Taken once, so that every pupil of the load is measured against the same moment.
    const std::time_t now = pv::GetClock().Now();
    for (size_t i = 0; i < students.size(); ++i) {
      const Sims7Student& student = students[i];
      const std::string &personId = student.personId, &forename = student.forename,
                        &surname = student.surname, &yearGroup = student.yearGroup,
                        &reg = student.reg, &house = student.house, &leaving = student.leaving;
      const std::string rollMode = Lower(student.rollMode);
      const std::string tail =
          forename + " " + surname + " RollMode: " + rollMode + " DOL: " + leaving;
      int selected = 0;
      // Only the beginning is compared, in lower case, so "Single Registration" passes. Any other
      // roll mode, an empty one included, sets the flag and is logged.
      if (rollMode.compare(0, 6, "single") == 0 || rollMode.compare(0, 4, "main") == 0 ||
          rollMode.compare(0, 4, "subs") == 0) {
        selected = 0;
      } else {
        selected = 1;
        WriteLog("Rollmode invalid for: " + tail);
      }
      if (!leaving.empty()) {
        // A past leaving date sets the flag even when the roll mode is valid. A future one does
        // not clear a flag that the roll mode has set.
        if (HasLeft(leaving, now)) {
          selected = 1;
          WriteLog("Student has left: " + tail);
        } else {
          WriteLog("Student hasnt left yet: " + tail);
        }
      }
      // "Year 7" becomes "year 7", then "7"; blanks left in front are removed, and a text of
      // blanks only becomes empty.
      std::string yr = Lower(yearGroup);
      if (yr.compare(0, 5, "year ") == 0) yr.erase(0, 5);
      yr.erase(0, yr.find_first_not_of(' ') == std::string::npos ? yr.size()
                                                                 : yr.find_first_not_of(' '));
      // With year "7" and group "B" this gives "7B", or just "B" when AddYr is 1.
      const std::string yrReg = AddYr == 1 ? reg : yr + reg;
      ++count;
      SetWaitPos(count);
      std::string homeLanguage, position;
      int languageNumber = 0;
      if (Language != 0) {
        homeLanguage = homeLanguages[i];
        if (!homeLanguage.empty()) {
          position = std::to_string(i);
          languageNumber = misimport::LanguageNumberFor(*this, homeLanguage);
        }
      }
      // Serves the log only. The insert further down binds its values and stores the flag as -1,
      // where this text shows 1.
      const std::string statement =
          "INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],[House],[Language],"
          "[HomeLanguage],[Selected]) VALUES('" +
          forename + "','" + personId + "','" + surname + "','" + yrReg + "','" + yr + "','" + reg +
          "','" + house + "'," + std::to_string(languageNumber) + ",'" + homeLanguage + "'," +
          std::to_string(selected) + ")";
      // A pupil without a surname is logged and not stored, though it has already been counted.
      if (surname.empty()) {
        WriteLog(position + " " + statement);
        continue;
      }
      WriteLog(position + " " + forename + " " + personId + " " + surname + " yr_reg=" + yrReg +
               " yr=" + yr + " reg=" + reg + " house=" + house + " roll=" + rollMode +
               " hlang=" + homeLanguage + " language=" + std::to_string(languageNumber) +
               " selected=" + std::to_string(selected) + " DOL=" + leaving);
      SetWaitPos(static_cast<int>(i));
      CCurrentDayTable& table = GetCurrentDayTable();
      // Yes/no columns hold -1 for true, as the other writers of the pupil list store it.
      table.m_hr =
          session != nullptr
              ? session->ExecuteSQL(
                    "INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],"
                    "[House],[Language],[HomeLanguage],[Selected]) VALUES "
                    "(?,?,?,?,?,?,?,?,?,?)",
                    {OdbcParam::Text(forename), OdbcParam::Text(personId), OdbcParam::Text(surname),
                     OdbcParam::Text(yrReg), OdbcParam::Text(yr), OdbcParam::Text(reg),
                     OdbcParam::Text(house), OdbcParam::Text(std::to_string(languageNumber)),
                     OdbcParam::Text(homeLanguage), OdbcParam::Int(selected ? -1 : 0)})
              : E_FAIL;
      // One failed row does not end the load: its statement is logged and the next pupil follows.
      // Without a session every row ends up here.
      if (FAILED(table.m_hr)) WriteLog(position + " " + statement);
    }
  } catch (const std::exception& e) {
    WriteLog("Unspecified error in GetTempStudentDataSIMS7");
    WriteLog(e.what());
  }
  // Runs after the catch as well, so rows written before an exception are kept. It also comes
  // before the message box below, so the database is not held while the box waits for the user.
  if (transaction) transaction->Commit();
  if (languagesFailed > 0) {
    // Said once, whatever the number: a bridge that stops answering part way fails for
    // every pupil after.
    const std::string why =
        firstLanguageFailure.message + (firstLanguageFailure.description.empty()
                                            ? std::string()
                                            : ": " + firstLanguageFailure.description);
    WriteLog("Home languages not given by SIMS for " + std::to_string(languagesFailed) +
             " pupil(s): " + why);
    MessageBox("SIMS did not give the home language of " + std::to_string(languagesFailed) +
                   " of the " + std::to_string(count) + " pupils (" + why +
                   ").\n\nTheir home language is not known today, so their calls use "
                   "the school's default language script. SIMS is asked again when the next "
                   "day's pupil list is loaded.",
               "Parvisto", MB_OK | MB_ICONWARNING);
  }
  return count;
}

// Gives the language as two texts joined by " - ". When there is no usable id or no answer it
// gives " - " alone, the same form with both sides empty.
std::string CParvistoPDoc::GetStudentHomeLanguageSIMS7(const std::string& personId) {
  const std::optional<long> id = PersonNumber(personId);
  if (!id) {
    WriteLog("Home language not asked for: the pupil id '" + personId + "' is not a whole number");
    return " - ";
  }
  std::optional<TextList> list = GetSIMS().GetStudentHomeLanguage7(*id);
  if (!list) {
    if (GetSIMS().LastFailure())
      WriteLog("COM error in GetStudentHomeLanguageSIMS7: " + GetSIMS().LastFailure().message +
               " " + GetSIMS().LastFailure().description);
    WriteLog("No data found on TP7_getStudentHomeLanguage");
    return " - ";
  }
  // Makes sure positions 1 and 2 exist, since a shorter answer would be read past its end. With
  // "ENG" at 1 and "English" at 2 the result is "English - ENG".
  list->resize(std::max<size_t>(list->size(), 3));
  return BstrToString((*list)[2]) + " - " + BstrToString((*list)[1]);
}

// Replaces the stored relationship codes with the bridge's and answers how many of them were
// selected, not how many were read. It returns 0 before touching the table when the bridge gives
// no codes.
int CParvistoPDoc::GetRelationshipCodesSIMS7() {
  WriteLog("*** New Relation Codes ***");
  std::optional<TextTable> table = GetSIMS().GetRelationshipCodes7();
  int count = 0;
  if (!table || table->empty()) {
    if (GetSIMS().LastFailure()) {
      const MisFailure& failure = GetSIMS().LastFailure();
      WriteLog("COM error in GetRelationshipCodesSIMS7: " + failure.message + " " +
               failure.description);
      MessageBox("An error occured in GetRelationshipCodesSIMS7:\n\n" + failure.description,
                 "Parvisto", MB_OK);
    }
    // Without codes in hand the school's stored choices stay.
    WriteLog("No data found on GetRelationshipCodesSIMS7");
    WriteLog("*** End of New Relation Codes ***");
    return 0;
  }
  OdbcSession* session = GetLocalSession();
  if (session == nullptr) return 0;
  // Joins the delete and the inserts, so that the old codes and their replacements change over at
  // one commit.
  OdbcTransaction transaction(*session, true);
  session->ExecuteSQL("DELETE * FROM [CMISRelations]");
  for (TextList row : *table) {
    // Works on a copy of the row and fills it up to three cells, so a short row gives empty texts
    // instead of a read past its end.
    row.resize(std::max<size_t>(row.size(), 3));
    const std::string code = CleanString(row[0], 0);
    const std::string description = CleanString(BstrToString(row[1]), 0);
    const std::string id = CleanString(row[2], 0);
    int selected = 0;
    // Selected is set afresh from this fixed list on each successful load, so choices stored
    // earlier are replaced. The comparison is exact: "PAM" is selected, "pam" is not.
    for (const char* listed : {"PAM", "PAF", "PAR", "FOS", "STP", "GRP", "CAR", "GRD"})
      if (code == listed) selected = 1;
    count += selected;
    WriteLog("Code: " + code + " Desc: " + description + " ID: " + id +
             " Selected: " + std::to_string(selected));
    // A row without a code is logged above but not stored.
    if (!code.empty())
      session->ExecuteSQL(
          "INSERT INTO [CMISRelations]([RelCode],[RelName],[Selected]) VALUES (?,?,?)",
          {OdbcParam::Text(code), OdbcParam::Text(description), OdbcParam::Int(selected)});
  }
  transaction.Commit();
  WriteLog("*** End of New Relation Codes ***");
  return count;
}

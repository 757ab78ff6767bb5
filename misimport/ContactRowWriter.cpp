/*
 * Writes one pupil's contact details into CurrentDay, as a new row or as a change to the existing
 * one. The values are cleaned and laid out as a list of columns, and the statement, its parameters
 * and the log line are built from that list in one order, which has to stay the same for all
 * three. The result of the statement is kept in the table's m_hr and returned, and a pupil whose
 * row was written is marked as selected.
 */
#include "misimport/ContactRowWriter.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "platform/OdbcSession.h"

namespace misimport {

namespace {

// `text` holds the value as text even for a number; `number` decides whether it is bound as an
// integer and logged without quotes.
struct Column {
  const char* name;
  std::string text;
  bool number;
};

// Length tells the phone columns apart: "Phone2" has 6 characters and is a number to ring,
// "Phone1Desc" has 10 and is a description. "DayPhone" does not begin with "Phone", so it falls to
// the comparison by name and is no description.
bool IsDescription(const std::string& name) {
  return name.compare(0, 5, "Phone") == 0 ? name.size() > 6
                                          : name == "EmailDesc" || name == "MotherTongue";
}

// "INSERT INTO CurrentDay (...) VALUES (?,...)" of the columns, with or without the
// descriptions.
std::string InsertText(const std::vector<Column>& columns, bool descriptions) {
  std::string names, marks;
  for (const Column& col : columns) {
    if (!descriptions && IsDescription(col.name)) continue;
    if (!names.empty()) {
      names += ",";
      marks += ",";
    }
    names += std::string("[") + col.name + "]";
    marks += "?";
  }
  return "INSERT INTO CurrentDay (" + names + ") VALUES (" + marks + ")";
}

}  // namespace

// The whole text must be one decimal number: "12" gives 12 and "-5" gives -5, but "12a", " 12" and
// a value too large for a long give 0. A caller cannot tell these from a real "0".
long StrictInteger(const std::string& text) {
  if (text.empty()) return 0;
  // strtol sets errno on overflow but does not reset it on success, so an old error would make a
  // good number look bad.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // strtol itself skips leading white space, hence the separate test of the first character.
  if (errno != 0 || end == text.c_str() || *end != '\0' || text[0] == ' ' || text[0] == '\t')
    return 0;
  return value;
}

// An `update` of 0 inserts a full row; other values change the row found by RecID and SchoolID.
// The update covers the contact columns and resets the five Block columns, leaving such pupil
// columns as Surname, Session and Marks as they are.
long WriteContactRow(CParvistoPDoc& doc, const PupilRowArgs& pupil, const PupilContactRecord& c,
                     long language, const std::string& motherTongue, int update,
                     bool descriptions) {
  auto clean = [&doc](const std::string& text) { return doc.CleanString(text, 0); };
  const std::string recId = clean(pupil.recId);
  std::string sql;
  std::string logged;
  std::vector<OdbcParam> params;
  if (update == 0) {
    const std::vector<Column> columns = {
        {"CallID", "0", true},
        {"RecID", recId, false},
        {"Surname", clean(pupil.surname), false},
        {"Forename", clean(pupil.forename), false},
        {"Yr_Reg", clean(pupil.yrReg), false},
        {"Yr", clean(pupil.yr), false},
        {"Reg", clean(pupil.reg), false},
        {"Session", clean(pupil.session), false},
        {"Relationship1", clean(c.Relationship1), false},
        {"SchoolID", doc.m_strSchID, false},
        {"ContactTitle", clean(c.ContactTitle), false},
        {"ContactFirstName", clean(c.ContactFirstName), false},
        {"ContactLastName", clean(c.ContactLastName), false},
        {"ContactTitle2", clean(c.ContactTitle2), false},
        {"ContactFirstName2", clean(c.ContactFirstName2), false},
        {"ContactLastName2", clean(c.ContactLastName2), false},
        {"DayPhone", clean(c.DayPhone), false},
        {"Phone2", clean(c.Phone2), false},
        {"Phone3", clean(c.Phone3), false},
        {"Phone4", clean(c.Phone4), false},
        {"Phone5", clean(c.Phone5), false},
        {"Email", clean(c.Email), false},
        {"Marks", clean(pupil.mark), false},
        {"Block1", "0", true},
        {"Block2", "0", true},
        {"Block3", "0", true},
        {"Block4", "0", true},
        {"Block5", "0", true},
        {"Relationship2", clean(c.Relationship2), false},
        {"ParRecID", clean(pupil.parRecId), false},
        {"House", clean(pupil.house), false},
        {"Language", std::to_string(language), true},
        {"Phone1Desc", clean(c.Phone1Desc), false},
        {"Phone2Desc", clean(c.Phone2Desc), false},
        {"Phone3Desc", clean(c.Phone3Desc), false},
        {"Phone4Desc", clean(c.Phone4Desc), false},
        {"Phone5Desc", clean(c.Phone5Desc), false},
        {"EmailDesc", clean(c.EmailDesc), false},
        {"MotherTongue", clean(motherTongue), false},
    };
    // The statement's text is the same for every pupil: built on the first row only.
    static const std::string kInsert[2] = {InsertText(columns, false), InsertText(columns, true)};
    // kInsert keeps the text built from the first call's columns, in both forms. That holds only
    // while the list has the same names in the same order on each call; a column added under a
    // condition would no longer match its parameters.
    sql = kInsert[descriptions ? 1 : 0];
    params.reserve(columns.size());
    logged.reserve(512);
    logged = "(";
    bool firstColumn = true;
    for (const Column& col : columns) {
      // The same test as in InsertText: a column skipped in one place but not the other would
      // leave the number of marks and parameters unequal.
      if (!descriptions && IsDescription(col.name)) continue;
      if (!firstColumn) logged += ",";
      firstColumn = false;
      if (col.number) {
        logged += col.text;
      } else {
        logged += "'";
        logged += col.text;
        logged += "'";
      }
      params.push_back(col.number ? OdbcParam::Int(std::atol(col.text.c_str()))
                                  : OdbcParam::Text(col.text));
    }
    logged += ")";
  } else {
    const std::vector<Column> columns = {
        {"ContactTitle", clean(c.ContactTitle), false},
        {"ContactFirstName", clean(c.ContactFirstName), false},
        {"ContactLastName", clean(c.ContactLastName), false},
        {"ContactTitle2", clean(c.ContactTitle2), false},
        {"ContactFirstName2", clean(c.ContactFirstName2), false},
        {"Phone1Desc", clean(c.Phone1Desc), false},
        {"Phone2Desc", clean(c.Phone2Desc), false},
        {"Phone3Desc", clean(c.Phone3Desc), false},
        {"Phone4Desc", clean(c.Phone4Desc), false},
        {"Phone5Desc", clean(c.Phone5Desc), false},
        {"EmailDesc", clean(c.EmailDesc), false},
        {"ContactLastName2", clean(c.ContactLastName2), false},
        {"DayPhone", clean(c.DayPhone), false},
        {"Phone2", clean(c.Phone2), false},
        {"Phone3", clean(c.Phone3), false},
        {"Phone4", clean(c.Phone4), false},
        {"Phone5", clean(c.Phone5), false},
        {"Email", clean(c.Email), false},
    };
    sql = "UPDATE CurrentDay SET ";
    bool tail = false, firstColumn = true;
    for (const Column& col : columns) {
      if (!descriptions && IsDescription(col.name)) continue;
      sql += std::string(firstColumn ? "" : ",") + "[" + col.name + "]=?";
      firstColumn = false;
      params.push_back(OdbcParam::Text(col.text));
      // The log shows the statement from the second contact's surname on.
      if (std::string(col.name) == "ContactLastName2") {
        tail = true;
        // The closing quote is left off here and put in front by the next piece, giving
        // [ContactLastName2]='Reid',[DayPhone]='... and so on; the Block text below closes the
        // last one. The position of ContactLastName2 in the list decides which columns are logged.
        logged += std::string("[") + col.name + "]='" + col.text;
      } else if (tail) {
        logged += std::string("',[") + col.name + "]='" + col.text;
      }
    }
    // The text can begin with a comma because the contact columns before it are present with or
    // without the descriptions.
    sql +=
        ", [Block1]=0, [Block2]=0,[Block3]=0,[Block4]=0,[Block5]=0 WHERE [RecID]=? AND "
        "[SchoolID]=?";
    logged +=
        "', [Block1]=0, [Block2]=0,[Block3]=0,[Block4]=0,[Block5]=0 WHERE [RecID]='" + recId + "'";
    // Appended after the column values, in the order of the two marks in the WHERE clause.
    params.push_back(OdbcParam::Text(recId));
    params.push_back(OdbcParam::Int(doc.SchID));
  }
  // Logged before the statement runs, so the data of a failed write is in the log too. The quotes
  // in this text are for reading only; the values reach the database as parameters.
  doc.WriteLog("Student/Parent data: " + logged);
  OdbcSession* session = doc.GetLocalSession();
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  // Without a local session nothing is run and the result is E_FAIL, so the pupil is not marked as
  // selected.
  table.m_hr = session != nullptr ? session->ExecuteSQL(sql, params) : E_FAIL;
  if (SUCCEEDED(table.m_hr)) doc.SetStudentSelected(recId, 1);
  return table.m_hr;
}

}  // namespace misimport

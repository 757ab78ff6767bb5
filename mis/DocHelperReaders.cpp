/*
 * Sends each task of the helper-based systems to the right reader by a number. The pupil import
 * goes by InterfaceType 16 to 20, the later work mostly by m_nMISKind 5 to 9, and the two run in
 * different orders. Fetching is kept apart from reading: the Fetch functions run the helpers and
 * leave files, CheckHelperContactFiles tries to load them, and RereadHelperContacts takes them
 * into the tables. Readers are built for the one call, so what passes from step to step is in the
 * files and the document.
 */
#include <string>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "mis/ContactPair.h"
#include "mis/HelperDispatch.h"
#include "mis/HelperReaders.h"
#include "platform/Prompter.h"

namespace mis {

// The same range as the cases of the switches on the kind here; a new helper kind needs a place in
// both.
bool IsHelperKind(int misKind) { return misKind >= 5 && misKind <= 9; }

// The return value says only whether the interface type is a helper's; how the reading went is in
// *result, which is left unset when the answer is false.
bool ReadHelperPupils(CParvistoPDoc& doc, int* result) {
  switch (doc.InterfaceType) {
    case 16:
      doc.WriteLog("Executing app to get progresso data");
      doc.ShowWait("Retrieving student data", false, false);
      *result = CProgresso(&doc).ReadStudents();
      // 0 means the contacts did not come. They are asked for whatever the pupil read returned,
      // and a failure here does not change *result. The two messages differ because a restart
      // helps only when the day was forgotten.
      if (doc.GetParentContactDataProgresso() == 0) {
        // A day whose calls went out stays: a new day's rollover would clear its list.
        if (doc.ForgetDayUnlessCallsSent("Progresso contact data not downloaded"))
          doc.MessageBox(
              "Parvisto has been unable to download a list of contact data from Progresso\n"
              "Please restart the application to try again",
              "Parvisto", MB_OK);
        else
          doc.MessageBox(
              "Parvisto has been unable to download a list of contact data from Progresso\n\n"
              "Calls have already been sent today, so today's list is kept.\nPlease use "
              "'Re-check parent contacts' on the Settings menu to try again",
              "Parvisto", MB_OK);
      }
      return true;
    case 17: {
      CScholarpack reader(&doc);
      *result = reader.ReadStudents();
      // Contacts are read only when the pupil read gave more than 0, and through the same reader
      // object.
      if (*result > 0) reader.ReadContacts();
      return true;
    }
    case 18: *result = CProgresso(&doc).ReadLearners(); return true;
    case 19: *result = CTeacherCenter(&doc).ReadStudents(); return true;
    case 20: {
      CIntegrisDataShare reader(&doc);
      *result = reader.ReadStudents();
      if (*result > 0) reader.ReadContacts();
      return true;
    }
    default: return false;
  }
}

// True means the kind is a helper's, even when no pupil was found; for any other kind *count is
// left untouched. For kind 7 the two passes add up: 4 from AM and 3 from PM give 7, and with PM at
// 0 the count stays 4.
bool SearchHelperAttendance(CParvistoPDoc& doc, int lates, int* count) {
  switch (doc.m_nMISKind) {
    case 5: *count = CProgresso(&doc).ReadAttendance(lates); return true;
    case 6: *count = CProgresso(&doc).ReadSessionAttendance(lates); return true;
    case 7: {
      CScholarpack reader(&doc);
      *count = reader.ReadAttendance(lates, "AM");
      // One helper run writes both session files. The absence switch PM decides the PM
      // pass in both modes; the late switches choose marks inside each pass.
      if (doc.PM != 0) *count += reader.ReadAttendance(lates, "PM");
      return true;
    }
    case 8: *count = CTeacherCenter(&doc).ReadSessionAttendance(lates); return true;
    case 9: *count = CIntegrisDataShare(&doc).ReadAttendance(lates); return true;
    default: return false;
  }
}

// True says that the kind was handled, not that a row was written: the outcome of the write is not
// passed on. Kinds 5, 6 and 8 share the document's own routine, while 7 and 9 go through their
// readers.
bool WriteHelperContactRow(CParvistoPDoc& doc, const std::string& recId, const std::string& surname,
                           const std::string& forename, const std::string& yrReg,
                           const std::string& yr, const std::string& reg,
                           const std::string& session, const std::string& mark,
                           const std::string& parentRecId, const std::string& parentRecId2,
                           int update, const std::string& house, const std::string& language) {
  switch (doc.m_nMISKind) {
    case 5:
    case 6:
    case 8:
      doc.AddStudentFromSEEMISContacts(recId, surname, forename, yrReg, yr, reg, session, mark,
                                       parentRecId, parentRecId2, update, house, language);
      return true;
    case 7:
      CScholarpack(&doc).AddStudentToCurrentDay(recId, surname, forename, yrReg, yr, reg, session,
                                                mark, parentRecId, parentRecId2, update, house,
                                                language);
      return true;
    case 9:
      CIntegrisDataShare(&doc).AddStudentToCurrentDay(recId, surname, forename, yrReg, yr, reg,
                                                      session, mark, parentRecId, parentRecId2,
                                                      update, house, language);
      return true;
    default: return false;
  }
}

namespace {

// The helpers' files that are read again through the day (kinds 6, 8 and 9) go, so that
// the next read has the helper write them anew.
void DeleteXmlFilesOf(CParvistoPDoc* doc, int misKind) {
  // Kinds 5 and 7 match none of these tests, so for them nothing is deleted.
  if (misKind == 6) CProgresso(doc).DeleteXmlFiles();
  if (misKind == 8) CTeacherCenter(doc).DeleteXmlFiles();
  if (misKind == 9) CIntegrisDataShare(doc).DeleteXmlFiles();
}

// The helper runs of a kind's pupil import (with `pupils`) or contact re-read, alone:
// they leave their files and write no table.
void FetchHelperFiles(CParvistoPDoc& doc, int misKind, bool pupils) {
  switch (misKind) {
    case 5:
      // Only kind 5 tells the two uses apart: a contact re-read skips its pupil fetch. The other
      // kinds do the same work for both.
      if (pupils) CProgresso(&doc).FetchStudents();
      FetchProgressoParentContacts(doc);
      break;
    case 6: {
      CProgresso reader(&doc);
      reader.FetchLearners();
      reader.FetchContacts();
      break;
    }
    case 7: {
      CScholarpack reader(&doc);
      reader.RunHelper("students");
      reader.RunHelper("contacts");
      break;
    }
    case 8: CTeacherCenter(&doc).FetchStudents(); break;
    case 9: {
      CIntegrisDataShare reader(&doc);
      reader.EnsureXmlFile("students");
      reader.EnsureXmlFile("contacts");
      break;
    }
    default: break;
  }
}

}  // namespace

void FetchHelperPupils(CParvistoPDoc& doc) {
  // The MIS kind of each helper interface type.
  static const int kKinds[] = {5, 7, 6, 8, 9};
  // The import goes by interface type, so it is turned into a kind first: 18 - 16 = 2 gives
  // kKinds[2], kind 6, the learners' reader that ReadHelperPupils uses for 18. The range test
  // keeps the index inside the five entries.
  if (doc.InterfaceType >= 16 && doc.InterfaceType <= 20)
    FetchHelperFiles(doc, kKinds[doc.InterfaceType - 16], true);
}

void FetchHelperContacts(CParvistoPDoc& doc) {
  // Deleting comes first, or the fetch could find the earlier files still in place.
  DeleteXmlFilesOf(&doc, doc.m_nMISKind);
  FetchHelperFiles(doc, doc.m_nMISKind, false);
}

namespace {

// The frame of a helper kind's reader: its sub-folder and program.
CHelperFrame HelperFrameOf(CParvistoPDoc& doc, int misKind) {
  // Kinds 5 and 6 share the last frame, and so does any number that is not a helper kind; a caller
  // that may hold such a number has to ask IsHelperKind first.
  switch (misKind) {
    case 7: return CHelperFrame(&doc, "Scholarpack", "Gaskolin.exe");
    case 8: return CHelperFrame(&doc, "TeacherCenter", "Halvaret.exe");
    case 9: return CHelperFrame(&doc, "IntegrisDataShare", "Delmarek.exe");
    default: return CHelperFrame(&doc, "Progresso", "Fennimor.exe");
  }
}

}  // namespace

std::string HelperProgramName(CParvistoPDoc& doc, int misKind) {
  const CHelperFrame frame = HelperFrameOf(doc, misKind);
  return "the " + frame.MisName() + " helper program " + frame.Program();
}

void CheckHelperContactFiles(CParvistoPDoc& doc) {
  struct File {
    int misKind;
    const char* name;
    const char* outOfDate;  // nullptr: the re-read takes it of any day
  };
  const char* const kStudentsOutOfDate =
      "Cannot retrieve student data-please restart application to try again";
  // One row for each file to be checked, so a kind may have one or two. The text in the third
  // field also picks the check: with it the file must be of today.
  const File files[] = {
      {5, "ParentContacts.xml", nullptr},
      {6, "Learners.xml", kStudentsOutOfDate},
      {6, "Contacts.xml",
       "ParentContactData is out of date-please restart application to try again"},
      {7, "ScholarPackStudents.xml",
       "Student data file is out of date-please restart application to try again"},
      {7, "ScholarPackContacts.xml", nullptr},
      {8, "students.xml", kStudentsOutOfDate},
      {9, "students.xml", kStudentsOutOfDate},
      {9, "contacts.xml", nullptr},
  };
  // Without this a kind outside 5 to 9 would still be given a frame by HelperFrameOf.
  if (!IsHelperKind(doc.m_nMISKind)) return;
  CHelperFrame frame = HelperFrameOf(doc, doc.m_nMISKind);
  for (const File& file : files) {
    if (file.misKind != doc.m_nMISKind) continue;
    // Made anew for each file and dropped after it: the loading is the check, and nothing is
    // stored from the content.
    CXmlDocument xml;
    if (file.outOfDate != nullptr)
      frame.LoadOfToday(file.name, file.name, &xml, file.outOfDate);
    else
      frame.Load(file.name, &xml);
  }
}

// Meant to follow FetchHelperContacts, whose files it reads. Unlike the import it looks at no
// result: for kinds 7 and 9 the contacts are read whatever the pupil read returned, and for kind 5
// a failure does not forget the day.
void RereadHelperContacts(CParvistoPDoc& doc) {
  switch (doc.m_nMISKind) {
    case 5: doc.GetParentContactDataProgresso(); break;
    case 6: CProgresso(&doc).ReadLearners(); break;
    case 7: {
      CScholarpack reader(&doc);
      reader.ReadStudents();
      reader.ReadContacts();
      break;
    }
    case 8: CTeacherCenter(&doc).ReadStudents(); break;
    case 9: {
      CIntegrisDataShare reader(&doc);
      reader.ReadStudents();
      reader.ReadContacts();
      break;
    }
    default: break;
  }
}

// No value and an empty set are different answers: the first means that this kind cannot tell who
// answered, the second that kind 6 was asked and gave no ids.
std::optional<std::set<std::string>> HelperContactsAnswered(CParvistoPDoc& doc) {
  if (doc.m_nMISKind != 6) return std::nullopt;
  std::set<std::string> ids;
  // Checked in the fetch step: a file that cannot be loaded now answers for nobody.
  CProgresso(&doc).ContactsAnswered(&ids);
  return ids;
}

void ConnectHelperReaders(CParvistoPDoc& doc) {
  // The hooks capture this pointer by value; capturing doc itself that way would copy the whole
  // document. They must not be called once the document is gone.
  CParvistoPDoc* d = &doc;
  doc.m_StartupHooks.CheckDataShareFiles = [d] { CIntegrisDataShare(d).CheckHelperFiles(); };
  doc.m_StartupHooks.CheckTeacherCentreFiles = [d] { CTeacherCenter(d).CheckHelperFiles(); };
  // The kind comes from the caller at each call, not from the document's m_nMISKind.
  doc.m_DayServices.DeleteHelperXmlFiles = [d](int misKind) { DeleteXmlFilesOf(d, misKind); };
}

}  // namespace mis

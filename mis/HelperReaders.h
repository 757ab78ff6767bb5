// The readers of the MIS whose data comes from a helper program's XML files. Each is
// built with the document for one operation.
#pragma once

class CParvistoPDoc;

class CTeacherCenter {
 public:
  explicit CTeacherCenter(CParvistoPDoc* pDoc) : m_pDoc(pDoc) {}
  // Checks the helper files in their sub-folder and downloads the missing ones.
  int CheckHelperFiles();
  // Deletes the XML files that the helper program left in the program folder.
  void DeleteXmlFiles();

 private:
  CParvistoPDoc* m_pDoc;
};

class CIntegrisDataShare {
 public:
  explicit CIntegrisDataShare(CParvistoPDoc* pDoc) : m_pDoc(pDoc) {}
  int CheckHelperFiles();
  void DeleteXmlFiles();

 private:
  CParvistoPDoc* m_pDoc;
};

class CProgresso {
 public:
  explicit CProgresso(CParvistoPDoc* pDoc) : m_pDoc(pDoc) {}
  void DeleteXmlFiles();

 private:
  CParvistoPDoc* m_pDoc;
};

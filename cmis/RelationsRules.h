// What the relationship dialog does without a display: the available and used lists
// from CMISRelations, and each button's effect on them, the table and the log.
#pragma once

#include <string>
#include <vector>

class CParvistoPDoc;

struct RelationRow {
  std::string Code;
  std::string Description;
};

class CRelationsRules {
 public:
  explicit CRelationsRules(CParvistoPDoc* doc) : m_pDoc(doc) {}

  // Fills both lists from CMISRelations: Selected 0 available, else used.
  void Load();
  // Moves the rows at the given positions of the available list to the used list, the
  // last position first; false (after the message) when none is given.
  bool Add(std::vector<long> selected);
  bool Remove(std::vector<long> selected);
  // The report of OK: the warning when nothing is used, then the counts logged.
  void OnOK();
  void DeleteAll();
  void Help();

  std::vector<RelationRow> m_Available;
  std::vector<RelationRow> m_Used;

 private:
  bool Move(std::vector<long> selected, bool toUsed);
  CParvistoPDoc* m_pDoc;
};

// What a search's write step reads of the local database for a whole list of marks at
// once: the pupil-list rows AddStudent takes the marked pupils from, and the call list of
// each session it looks them up in, instead of a query of each for every pupil.
#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

class CParvistoPDoc;

namespace calllist {

// The statement of AddStudent's pupil: the pupil's Temp2 row while it is not taken and no
// filter of this workstation leaves it out, its 11 columns as AddStudent reads them. With
// `many`, the rows of the pupils of a BoundIdTable, each led by the id it was asked for;
// with `namesOnly` too, only their first two columns (the forename and surname).
std::string PupilSql(const CParvistoPDoc& doc, bool many = false, bool namesOnly = false);
constexpr int kPupilColumns = 11;

// While it lives (a search's write step, inside its transaction), the sessions' call
// lists its lists of marks read are kept from one list of marks to the next instead of
// read again for each: the search keeps them right as it lists pupils, and nothing else
// writes the call list while its transaction is open.
class SearchListedSessions {
 public:
  SearchListedSessions();
  ~SearchListedSessions();
  SearchListedSessions(const SearchListedSessions&) = delete;
  SearchListedSessions& operator=(const SearchListedSessions&) = delete;
  // The one living now, if any.
  static SearchListedSessions* Current();
  std::map<std::string, std::unordered_set<std::string>>& Sessions() { return listed_; }

 private:
  std::map<std::string, std::unordered_set<std::string>> listed_;
  SearchListedSessions* previous_;
};

class SearchReadsAhead {
 public:
  // While it lives (inside the write transaction, over one list of marks), AddStudent
  // takes the rows of `pupils` from one read instead of one query a pupil. With
  // `namesOnly` (a command's fetch step, which writes nothing and asks the MIS only for
  // the pupils it would list) only the names are read: a pupil they do not leave out of
  // the list has its other values "", and one they do is asked on its own, so that what
  // AddStudent logs of it is whole.
  SearchReadsAhead(CParvistoPDoc& doc, const std::vector<std::string>& pupils,
                   bool namesOnly = false);
  ~SearchReadsAhead();
  SearchReadsAhead(const SearchReadsAhead&) = delete;
  SearchReadsAhead& operator=(const SearchReadsAhead&) = delete;

  // The one living now, if any.
  static SearchReadsAhead* Current();

  // True when the pupil's row is known: `values` point to the values as AddStudent's own
  // statement gives them (all "" when it gives no row), kept while this lives. False: ask
  // the database.
  bool Pupil(const std::string& recId, const std::string* (&values)[kPupilColumns]) const;
  // A pupil was marked taken: the rows read no longer say what the statement would give,
  // so every pupil after it is asked on its own. The rows stay where they are: the values
  // of the pupil being listed are still read.
  void ForgetPupils();

  // The session's call list (calllist::ReadListed), read the first time it is asked for;
  // nullptr when it could not be read (ask for each pupil then). The caller keeps it right
  // as it lists pupils.
  std::unordered_set<std::string>* Listed(const std::string& session);

 private:
  CParvistoPDoc& doc_;
  bool pupilsRead_ = false;
  bool namesOnly_ = false;
  std::map<std::string, std::vector<std::string>> pupils_;  // by the id asked for
  std::map<std::string, std::unordered_set<std::string>> listed_;
  std::unordered_set<std::string> listedFailed_;
  SearchReadsAhead* previous_;
};

}  // namespace calllist

// A command that rewrites tables from the MIS in two steps: a fetch step, in which the
// MIS helper programs run while the command holds no write lock and has changed nothing,
// and a write step, in which it clears and writes the tables in one short transaction.
// The readers of the write step are the ones every other command uses: where they would
// run a helper, the run made in the fetch step answers instead, as it answered then, and
// they read the files it left. A helper that did not run to its end in the fetch step
// stops the command before anything is cleared.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/SharedRecords.h"

class CParvistoPDoc;

class CFetchStep {
 public:
  // How one helper run of the fetch step ended.
  struct Run {
    int result = 0;         // as the run function returned it
    bool timedOut = false;  // stopped at its time limit
    bool failed = false;    // not started, stopped, or left none of its files
    std::string detail;     // in words, for the office, when it failed
  };

  CFetchStep();  // the fetch step of the command running on this thread begins
  ~CFetchStep();
  CFetchStep(const CFetchStep&) = delete;
  CFetchStep& operator=(const CFetchStep&) = delete;

  // The fetch step ends, whatever it met: the write step meets each failure again, as it
  // would have without a fetch step.
  void BeginWriting() { writing_ = true; }
  // The fetch step ends: from now on a run already made answers as it did. True when
  // every run of it ran and left its files; otherwise `command` has not changed anything
  // and stops, and the office is told why in words (log and message).
  bool End(CParvistoPDoc& doc, const std::string& command);
  // In either step: the MIS (its component, helper, database or report file) did not
  // answer for `name`, or answered only in part; `detail` says so in words. A part of an
  // answer is no answer: the command changes nothing, and says so at the end of the step.
  static void NotAnswered(const std::string& name, const std::string& detail);
  // True once the command met a MIS that did not answer.
  bool Failed() const { return !firstFailed_.empty(); }
  // After a write step that met one: the one box and log line that say what did not
  // answer and that nothing was changed (the command has undone its writes).
  void SayNotAnswered(CParvistoPDoc& doc, const std::string& command);

  // One pupil's contacts as the MIS component answered for them (SIMS).
  struct Contacts {
    PupilContactRecord record;
    std::string motherTongue;  // as the component gave it ("" when it gave none)
    bool none = false;         // the component gave no contact the school's rule keeps
  };
  // While writing, the contacts the fetch step read for the pupil, if any (nullptr: ask
  // the component now).
  static const Contacts* MadeContacts(const std::string& pupil);
  // While fetching, keeps them; `failed` (with `detail` in words) when the component did
  // not answer. A pupil whose contacts did not come is left out of the write step (the
  // others are written), and the next press asks for the pupil again; only when the MIS
  // gave the contacts of none of two or more pupils does the command stop.
  static void KeepContacts(const std::string& pupil, const Contacts& contacts, bool failed,
                           const std::string& detail);
  // CMIS: while fetching, keeps the contacts worked out for the pupil from the MIS
  // database's answers, as its row takes them; in either step, those contacts, if any
  // (nullptr: work them out from the answers kept).
  static void KeepWorkedContacts(const std::string& pupil, PupilContactRecord record);
  static const PupilContactRecord* WorkedContacts(const std::string& pupil);
  // In either step: the pupil's contacts did not come (`detail` says why, in words); its
  // row is left as it was, and SayLeftOut names it.
  static void LeaveOut(const std::string& pupil, const std::string& detail);
  // While writing, true for a pupil left out so.
  static bool LeftOut(const std::string& pupil);
  bool AnyLeftOut() const { return !leftOut_.empty(); }
  // After the write step: one box that names the pupils left out and what to do (none
  // when every pupil's contacts came). `done` says what the command did with the others
  // ("The other pupils have been listed."). When SIMS answered for every pupil, and for
  // none of two or more with a contact, that is said once too: their rows cannot be
  // called. (One pupil without a contact may well have none.)
  void SayLeftOut(CParvistoPDoc& doc, const std::string& command, const std::string& done);

  // True in the write step of a command: the helpers' files are the ones just fetched.
  static bool Writing();
  // True in the fetch step of a command: nothing may be written.
  static bool Fetching();

  // A database's answer to one statement (CMIS): its rows' texts and NULLs; `result` is
  // the number of rows, -1 when the statement could not be run. The texts of every row are
  // kept one after another in one string, not a string a value: a search keeps thousands
  // of answers of a few short values each.
  struct Rows {
    int result = 0;
    size_t columns = 0;  // of every row
    size_t count = 0;    // rows kept
    std::string text;
    std::vector<size_t> ends;  // where each value ends in `text`, row by row
    std::vector<bool> nulls;   // row by row
    // Keeps a row of `columns` values; value c is NULL when nulls[nullFrom + c].
    void Add(const std::string_view* values, size_t columns, const std::vector<bool>& nulls,
             size_t nullFrom = 0);
    std::string_view Value(size_t row, size_t column) const {
      const size_t at = row * columns + column;
      const size_t begin = at == 0 ? 0 : ends[at - 1];
      return std::string_view(text).substr(begin, ends[at] - begin);
    }
    bool IsNull(size_t row, size_t column) const { return nulls[row * columns + column]; }
  };
  // While writing, the answer the fetch step had to that statement, if any.
  static const Rows* MadeRows(const std::string& statement);
  // While fetching, keeps it.
  static void KeepRows(const std::string& statement, Rows rows);
  // While fetching, keeps the answer a read of many pupils at once gave for one of them as
  // the answer to that pupil's own statement: asked later in either step, it answers.
  static void KeepRowsAhead(const std::string& statement, Rows rows);
  // While fetching, the answer kept so for that statement, if any.
  static const Rows* RowsAhead(const std::string& statement);

  // A component's answer of rows of texts (SIMS 7 marks), or none.
  using Table = std::optional<std::vector<std::vector<std::string>>>;
  // While writing, the answer the fetch step had to that question, if any.
  static const Table* MadeTable(const std::string& question);
  // While fetching, keeps it.
  static void KeepTable(const std::string& question, const Table& answer);

  // What the fetch step read of this workstation's own database to decide which pupils to
  // ask the MIS about: the call list of each session, read once in one query instead of
  // once a pupil. The write step reads it again under its lock; nothing here is used there.
  struct LocalReads {
    // The pupils listed, by session, as ListedKey gives them.
    std::map<std::string, std::unordered_set<std::string>> listed;
  };
  // While fetching, the step's local reads; nullptr otherwise.
  static LocalReads* FetchReads();

  // A relationship code's Selected and name in CMISRelations, as the command first read it:
  // a search asks it for every contact of every pupil in both its steps, and the write step
  // takes the answers the fetch step chose the contacts by. In either step, the answers
  // read so far; nullptr outside a command.
  struct Relation {
    int selected = 0;
    std::string name;
  };
  static std::map<std::string, Relation>* Relations();

  // For the places that run helpers. While writing, the run of that name made in the
  // fetch step, if any (nullptr: run it now).
  static const Run* Made(const std::string& name);
  // In either step, the run of that name made in the fetch step, if any.
  static const Run* Kept(const std::string& name);
  // While fetching, keeps how the run of that name ended.
  static void Keep(const std::string& name, const Run& run);

 private:
  bool writing_ = false;
  std::map<std::string, Run> runs_;
  std::map<std::string, Contacts> contacts_;
  std::unordered_map<std::string, PupilContactRecord> worked_;
  std::map<std::string, Table> tables_;
  // By statement and values: looked up once for every CMIS read of the write step.
  std::unordered_map<std::string, Rows> rows_;
  std::unordered_set<std::string> ahead_;  // the statements of rows_ read ahead
  LocalReads localReads_;
  std::map<std::string, Relation> relations_;
  // The pupils whose contacts did not come, in order, with why; and how many came.
  std::vector<std::pair<std::string, std::string>> leftOut_;
  int contactsCame_ = 0;
  int contactsNone_ = 0;
  std::string firstFailed_;
  std::string failure_;  // the first failure in words
};

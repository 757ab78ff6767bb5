/*
 * Serves the block lists and call traces out of a PupilDialogState that the caller owns. A request
 * passes two switches: the first turns away foreign method numbers and picks the required keys,
 * the second does the work and writes the reply. A new method therefore needs a case in both.
 */
#include "testing/servicesim/PupilDialogRequests.h"

#include "testing/servicesim/ReplyWriter.h"

namespace pv::sim {

bool HandlePupilDialogRequest(int number, const FormBody& form, PupilDialogState& state,
                              int* status, std::string* body) {
  std::vector<const char*> keys;
  switch (number) {
    case 25:
    case 26: keys = {"SchoolID", "StudentID"}; break;
    case 27: keys = {"SchoolID"}; break;
    case 52: keys = {"ID"}; break;
    default: return false;
  }
  for (const char* key : keys)
    if (!form.Has(key)) {
      *status = 500;
      *body = std::string("System.InvalidOperationException: Missing parameter: ") + key + ".";
      // True even though the request is refused: the method was recognised, and status and body
      // already hold the answer.
      return true;
    }
  *status = 200;
  ReplyWriter w;
  const std::string school = form.Get("SchoolID");
  const std::string student = form.Get("StudentID");
  switch (number) {
    case 25: {
      // insert reports false for a pupil already listed, so a repeat answers "0". An empty
      // StudentID also answers "0" and leaves the state untouched.
      const bool added = !student.empty() && state.blocks[school].insert(student).second;
      *body = ReplyWriter::Code(added ? "1" : "0");
      break;
    }
    case 26: {
      auto& list = state.blocks[school];
      size_t removed = 0;
      // An empty StudentID clears the school's whole list; the reply is the number removed, 3 for
      // a list of three.
      if (student.empty()) {
        removed = list.size();
        list.clear();
      } else {
        removed = list.erase(student);
      }
      *body = ReplyWriter::Code(std::to_string(removed));
      break;
    }
    case 27: {
      const auto& list = state.blocks[school];
      // An empty list still yields one record, with StudentID -1.
      if (list.empty()) w.AddRecord("ParentBlocks", {{"StudentID", "-1"}});
      for (const std::string& id : list) w.AddRecord("ParentBlocks", {{"StudentID", id}});
      *body = w.Records();
      break;
    }
    case 52: {
      // find, unlike [], adds no entry for an unknown call; the reply then has no records.
      auto it = state.traces.find(form.Get("ID"));
      if (it != state.traces.end())
        for (const Fields& trace : it->second) w.AddRecord("Trace", trace);
      *body = w.Records();
      break;
    }
  }
  return true;
}

void AddTrace(PupilDialogState& state, const Fields& pairs) {
  std::string callId;
  Fields record;
  for (const auto& p : pairs) {
    if (p.first == "call_ID")
      callId = p.second;
    else
      record.push_back(p);
  }
  // call_ID serves only as the map key and is left out of the stored record.
  state.traces[callId].push_back(record);
}

}  // namespace pv::sim

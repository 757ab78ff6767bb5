#include "platform/ProfileProblems.h"

#include <mutex>
#include <set>

namespace pv {
namespace {

std::mutex g_mutex;
std::set<std::string> g_seen;
std::vector<std::string> g_pending;

}  // namespace

void ReportProfileProblem(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_seen.insert(line).second) g_pending.push_back(line);
}

std::vector<std::string> TakeProfileProblems() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::string> out;
  out.swap(g_pending);
  return out;
}

void ForgetProfileProblems() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_seen.clear();
  g_pending.clear();
}

}  // namespace pv

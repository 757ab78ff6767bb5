#include "testing/servicesim/UserAccountRequests.h"

#include <cctype>
#include <ctime>

#include "testing/servicesim/ReplyWriter.h"

namespace pv::sim {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Element(const Fields& record, const std::string& name) {
  for (const auto& f : record)
    if (f.first == name) return f.second;
  return std::string();
}

void SetElement(Fields& record, const std::string& name, const std::string& value) {
  for (auto& f : record)
    if (f.first == name) {
      f.second = value;
      return;
    }
  record.emplace_back(name, value);
}

std::string Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

// Account names compare without regard to case, as the service's log-in does.
std::vector<Fields>::iterator Find(std::vector<Fields>& list, const std::string& name) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (Upper(Element(*it, "UserName")) == Upper(name)) return it;
  return list.end();
}

}  // namespace

void AddAccount(UserAccountState& state, const Fields& pairs) {
  std::string school;
  Fields record;
  for (const auto& p : pairs)
    if (p.first == "SchoolID")
      school = p.second;
    else
      record.push_back(p);
  state.accounts[school].push_back(record);
}

bool HandleUserAccountRequest(int number, const FormBody& form, UserAccountState& state,
                              int* status, std::string* body) {
  std::vector<const char*> keys;
  switch (number) {
    case 30:
    case 33: keys = {"SchoolID", "UserName", "PassExpInt", "Permissions"}; break;
    case 31: keys = {"SchoolID"}; break;
    case 32: keys = {"SchoolID", "UserName"}; break;
    case 34: keys = {"SchoolID", "UserName", "NewPass"}; break;
    default: return false;
  }
  for (const char* key : keys)
    if (!form.Has(key)) {
      *status = 500;
      *body = std::string("System.InvalidOperationException: Missing parameter: ") + key + ".";
      return true;
    }
  *status = 200;
  auto& list = state.accounts[form.Get("SchoolID")];
  const std::string name = form.Get("UserName");
  auto found = Find(list, name);
  switch (number) {
    case 30:
      if (name.empty() || found != list.end()) {
        *body = ReplyWriter::Code("0");
        break;
      }
      list.push_back({{"UserName", name},
                      {"UserPermissions", form.Get("Permissions")},
                      {"Locked", "0"},
                      {"FailedAttempts", "0"},
                      {"PWExpiryInterval", form.Get("PassExpInt")},
                      {"PWLastChanged", Now()},
                      {"ChangeNextLogin", "1"}});
      *body = ReplyWriter::Code("1");
      break;
    case 31: {
      ReplyWriter w;
      for (const Fields& account : list) w.AddRecord("UserAccounts", account);
      *body = w.Records();
      break;
    }
    case 32:
      if (found == list.end()) {
        *body = ReplyWriter::Code("0");
        break;
      }
      list.erase(found);
      *body = ReplyWriter::Code("1");
      break;
    case 33:
      if (found == list.end()) {
        *body = ReplyWriter::Code("0");
        break;
      }
      SetElement(*found, "UserPermissions", form.Get("Permissions"));
      SetElement(*found, "PWExpiryInterval", form.Get("PassExpInt"));
      *body = ReplyWriter::Code("1");
      break;
    case 34:
      if (found == list.end()) {
        *body = ReplyWriter::Code("0");
        break;
      }
      SetElement(*found, "Locked", "0");
      SetElement(*found, "FailedAttempts", "0");
      SetElement(*found, "ChangeNextLogin", "1");
      *body = ReplyWriter::Code("1");
      break;
  }
  return true;
}

}  // namespace pv::sim

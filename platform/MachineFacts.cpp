/*
 * Sound, administrator, system and locale questions are put to the system anew at each call, and
 * nothing is kept between calls. A probe that fails gives false or an empty text. LocaleId picks
 * the environment variable and LocaleIdFromName turns its text into a number.
 */
#include "platform/MachineFacts.h"

#include "platform/AppPaths.h"

#include <cstdlib>
#include <dirent.h>
#include <grp.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace pv {

bool CMachineFacts::HasSoundDevice() {
  DIR* dir = opendir("/dev/snd");
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // ALSA ends playback names in p and capture names in c: pcmC0D0p counts, pcmC0D0c does not.
    if (name.compare(0, 3, "pcm") == 0 && !name.empty() && name.back() == 'p') {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

bool CMachineFacts::IsAdministrator() {
  if (geteuid() == 0) return true;
  const group* admins = getgrnam("sudo");
  if (!admins) return false;
  const gid_t adminGid = admins->gr_gid;
  if (getegid() == adminGid) return true;
  // A size of zero only asks for the count. Should the second call fail, its -1 keeps the loop
  // from running.
  int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  count = getgroups(count, groups.data());
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<size_t>(i)] == adminGid) return true;
  return false;
}

std::string CMachineFacts::OsText() {
  utsname info{};
  if (uname(&info) != 0) return std::string();
  return std::string(info.sysname) + " " + info.release + " " + info.machine;
}

std::string CMachineFacts::MediaPlayerVersion() { return "12,0,0,0"; }

int CMachineFacts::LocaleIdFromName(const std::string& name) {
  struct Entry {
    const char* prefix;
    int id;
  };
  static const Entry entries[] = {
      {"en_GB", 2057}, {"en_US", 1033}, {"en_AU", 3081}, {"en_IE", 6153}, {"en_NZ", 5129},
  };
  for (const Entry& entry : entries)
    if (name.compare(0, 5, entry.prefix) == 0) return entry.id;
  // A machine without a locale of its own ("C", "POSIX") counts as British English, the
  // program's home; any other locale is one the program does not know.
  const std::string base = name.substr(0, name.find('.'));
  // The cut at the dot makes "C.UTF-8" count as "C", while "de_DE.UTF-8" becomes "de_DE" and
  // yields 0.
  if (base.empty() || base == "C" || base == "POSIX") return 2057;
  return 0;
}

int CMachineFacts::LocaleId() {
  const char* all = std::getenv("LC_ALL");
  // An empty LC_ALL counts as unset, so LANG decides.
  if (all && *all) return LocaleIdFromName(all);
  const char* lang = std::getenv("LANG");
  return LocaleIdFromName(lang ? lang : "");
}

std::string CMachineFacts::ComputerName() { return GetLocalComputerNameText(); }

}  // namespace pv

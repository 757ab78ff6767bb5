#pragma once
#include <string>

namespace pv {

// What the program asks of the machine it runs on.
class IMachineFacts {
 public:
  virtual ~IMachineFacts() = default;
  virtual bool HasSoundDevice() = 0;
  virtual bool IsAdministrator() = 0;
  virtual std::string OsText() = 0;
  // The version text of the media player, in the form "major,minor,build,revision".
  virtual std::string MediaPlayerVersion() = 0;
  // A Windows locale identifier (2057 English (United Kingdom), 1033 English (United
  // States), ...).
  virtual int LocaleId() = 0;
  virtual std::string ComputerName() = 0;
};

// Probes of this system:
// - sound: /dev/snd holds a playback (pcm...p) device;
// - administrator: effective user root, or member of the group "sudo" (the group whose
//   members administer a Debian system; "adm" only reads logs);
// - OS text: uname's system name, release and machine;
// - media player: the player of this platform plays .wav and counts as current, "12,0,0,0";
// - locale: LC_ALL, else LANG: en_GB 2057, en_US 1033, en_AU 3081, en_IE 6153,
//   en_NZ 5129; anything else 2057;
// - computer name: GetLocalComputerNameText().
class CMachineFacts : public IMachineFacts {
 public:
  bool HasSoundDevice() override;
  bool IsAdministrator() override;
  std::string OsText() override;
  std::string MediaPlayerVersion() override;
  int LocaleId() override;
  std::string ComputerName() override;

  // The locale identifier for a locale name such as "en_GB.UTF-8".
  static int LocaleIdFromName(const std::string& name);
};

class CFixedMachineFacts : public IMachineFacts {
 public:
  bool soundDevice = true;
  bool administrator = false;
  std::string osText = "Linux 6.1.0 x86_64";
  std::string mediaPlayerVersion = "12,0,0,0";
  int localeId = 2057;
  std::string computerName = "TESTPC";

  bool HasSoundDevice() override { return soundDevice; }
  bool IsAdministrator() override { return administrator; }
  std::string OsText() override { return osText; }
  std::string MediaPlayerVersion() override { return mediaPlayerVersion; }
  int LocaleId() override { return localeId; }
  std::string ComputerName() override { return computerName; }
};

}  // namespace pv

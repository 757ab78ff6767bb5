// The voice-message player as the pages drive it: an address to play (a file or a web
// address; empty stops and clears it) and an enabled flag. The window puts a media
// control behind it; headless code and tests use the recording player.
#pragma once

#include <string>
#include <vector>

class IMediaPlayer {
 public:
  virtual ~IMediaPlayer() = default;
  virtual void SetURL(const std::string& url) = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

class CRecordingMediaPlayer : public IMediaPlayer {
 public:
  void SetURL(const std::string& url) override { m_URLs.push_back(url); }
  void SetEnabled(bool enabled) override { m_bEnabled = enabled; }
  const std::vector<std::string>& URLs() const { return m_URLs; }
  std::string LastURL() const { return m_URLs.empty() ? std::string() : m_URLs.back(); }
  bool Enabled() const { return m_bEnabled; }

 private:
  std::vector<std::string> m_URLs;
  bool m_bEnabled = false;
};

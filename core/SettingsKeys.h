// The keys of the two settings files in the order the writers write them, with their
// types, defaults and members. The readers and writers of the document, the settings dump
// and the tests walk this table instead of repeating the key list.
#pragma once

#include <string>
#include <vector>

#include "core/DocSettings.h"

enum SettingKeyFlags : unsigned {
  kSettingReadOnly = 1,   // read, never written back
  kSettingWriteOnly = 2,  // written, never read
  kSettingPassword = 4,   // stored scrambled when Enc is above 0; never logged
  kSettingSpecial = 8,    // read by the reader's own rule, not by the table walk
};

struct SettingKey {
  const char* Name;
  int CDocSettings::*IntMember;  // exactly one of the two members is set
  std::string CDocSettings::*TextMember;
  int IntDefault;
  const char* TextDefault;
  unsigned Flags;

  bool IsInt() const { return IntMember != nullptr; }
  // The call-list column whose width the key holds (C0 to C18), or -1.
  int ColumnWidthIndex() const {
    return !IntMember && !TextMember && !TextDefault ? IntDefault : -1;
  }
};

const std::vector<SettingKey>& CentralSettingKeys();
const std::vector<SettingKey>& LocalSettingKeys();

// The key of either file with that name (central first), or nullptr.
const SettingKey* FindSettingKey(const std::string& name);

class CParvistoPDoc;
// Reads one key of a settings file into its member, with the table's default: a text as
// CParvistoPDoc::ReadINIString decodes it, a password's bytes as they stand.
void ReadSettingKey(CParvistoPDoc& doc, const SettingKey& key, const std::string& file);

// The MIS kind that every MIS code branches on, from InterfaceType.
int MISKindFromInterfaceType(int interfaceType);

// The fixed widths of the call-list columns C0 to C18 that the local reader applies.
extern const int kFixedColumnWidths[19];

#include "core/MyCommandLineInfo.h"

void CMyCommandLineInfo::ParseParam(const std::string& word, bool /*isFlag*/, bool /*isLast*/) {
  if (word.size() < 2) return;
  const std::string option = word.substr(0, 2);
  // Two letters, one separator of any kind, then the value.
  std::string value = word.size() > 3 ? word.substr(3) : std::string();
  if (option == "un") {
    m_strUserName = value;
    m_nShellCommand = FileOpen;
    m_strFileName = "{" + m_strUserName + "}";
  } else if (option == "pw") {
    m_strPassword = value;
    m_strFileName += value;
  } else if (option == "sc") {
    m_strSchoolCode = value;
    m_strFileName += value + "]";
  }
  // The words and values pass through here; none is left behind with a password in it.
  WipeString(value);
}

void CMyCommandLineInfo::ParseCommandLine(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string word = args[i];
    bool isFlag = false;
    if (!word.empty() && (word[0] == '/' || word[0] == '-')) {
      word.erase(0, 1);
      isFlag = true;
    }
    ParseParam(word, isFlag, i + 1 == args.size());
    WipeString(word);
  }
}

void WipeString(std::string& text) {
  volatile char* c = text.empty() ? nullptr : &text[0];
  for (size_t i = 0; i < text.size(); ++i) c[i] = 0;
  text.clear();
}

void CMyCommandLineInfo::WipePassword() {
  WipeString(m_strPassword);
  WipeString(m_strFileName);
}

std::string UserNameFromPseudoFileName(const std::string& fileName) {
  const std::string::size_type open = fileName.find('{');
  if (open == std::string::npos) return std::string();
  const std::string::size_type close = fileName.find('}', open + 1);
  if (close == std::string::npos) return std::string();
  return fileName.substr(open + 1, close - open - 1);
}

std::string AboutInterfaceLine(int interfaceType) {
  switch (interfaceType) {
    case 1: return "Parvisto - Capita SIMS Interface";
    case 2: return "Parvisto - Facility CMIS Interface";
    case 8: return "Parvisto - SEEMIS Interface";
    case 11: return "Parvisto - Vadide Zuzuze Interface";
    case 12: return "Parvisto - Integris G2 Interface";
    case 16: return "Parvisto - Progresso (no writeback) Interface";
    case 17: return "Parvisto - Scholarpack Interface";
    case 18: return "Parvisto - Progresso REST Interface";
    case 19: return "Parvisto - Teacher Centre";
    case 20: return "Parvisto - Integris Datashare";
    default: return "";
  }
}

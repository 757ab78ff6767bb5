// "Respond back to text message" without its window: the text-message history of one
// conversation, the reply with its billing count, sending, printing and export.
#pragma once

#include <array>
#include <string>
#include <vector>

class CParvistoPDoc;
class CUnallolcatedSMSDlg;

struct SMSHistoryRecord {
  std::string Status, MobileNo, DateIn, Message;
};

class CSMSReplyDlg {
 public:
  static constexpr size_t kHistorySize = 100;
  static const char* const kHeadings;
  enum Column { kTime, kMobileNo, kMessageType, kFurtherInfo, kColumns };
  using Row = std::array<std::string, kColumns>;

  // Without a source the conversation is the call list's selected row (allocated mode);
  // with one it is the Text Messages In row (unallocated mode).
  void Init(CParvistoPDoc* pDoc, CUnallolcatedSMSDlg* source);
  void OnInitDialog();
  void LoadFromCallList();
  void LoadFromTextsIn();
  void GetMessageHistory(const std::string& id, bool unallocated);
  void OnHistoryRowSelected(int row);
  void UpdateBilling(const std::string& text);
  // Send with the reply box's text: 1 when the service took it.
  int SendReply();
  // True when the dialog may close.
  bool OnCloseButton();
  int OnExport();
  std::string GetTextRoute() const;
  // The number the reply goes to, by the country.
  std::string NumberToSend() const;
  std::string PrintTitle() const { return "SMS Message History"; }

  CParvistoPDoc* m_pDoc = nullptr;
  CUnallolcatedSMSDlg* m_pSource = nullptr;
  std::array<SMSHistoryRecord, kHistorySize> m_History;
  std::vector<Row> m_Rows;
  int m_nSelected = -1;
  std::string m_strReply;    // the reply box
  bool m_bCanReply = false;  // reply box and Send enabled
  std::string m_strFurtherInfo;
  std::string m_strStudent, m_strYear, m_strReg, m_strHouse;
  std::string m_strBilling = "Billed as 1 text message";
  std::string m_strCount = "0";
  std::string m_strPupilName, m_strConversationID, m_strPupilID, m_strReplyNumber;
  std::string m_strPrompt = "Enter your text reply here:";
  std::string m_strDestNo;

 private:
  void Reload();
};

// The text-message commands of the document.
#include <map>
#include <string>

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

void CParvistoPDoc::OnGetTextMessagesIn() {
  std::map<std::string, std::string> fields{{"StartUp", "0"}};
  Prompter().RunDialog("CUnallolcatedSMSDlg", fields);
}

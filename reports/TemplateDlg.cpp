/*
 * Loads a school's message templates from the service, lets the user pick one per slot, and sends
 * picks, edits and deletions back. m_Templates holds the fetched list, m_Lists what the page
 * shows, and m_nSlotIndex and m_strSlotID a slot's pick as a list position and as a template ID.
 * FillTemplateLists goes from templates to positions and ReadSelections from positions to IDs, so
 * both must count the same way: in m_Templates order, per type, up to the first empty MessageID.
 * After a save or delete the templates are fetched again before lists and preview are rebuilt.
 * SetDocument must come first.
 */
#include "reports/TemplateDlg.h"

#include <filesystem>
#include <fstream>

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"
#include "reports/NewTemplateDlg.h"

// Indexed by slot, in the order of the first six Slot values, so entry 4 stands for text PM. The
// letter slot has no entry, because the request carries only the first six slots.
const char* const CTemplateDlg::kDefaultIDs[6] = {"1", "3", "2", "5", "5", "7"};

namespace {

// The slot that list `list` (0 AM, 1 PM, 2 LATE) stands for in a type.
int SlotOf(int type, int list) {
  // Letters have one slot whatever the list; the formula would give 7 or 8 for lists 1 and 2, past
  // the end of the slot arrays. For the other types, text LATE is 1 * 3 + 2 = 5, which is
  // kSmsLATE.
  if (type == CTemplateDlg::kLetter) return CTemplateDlg::kLetterSlot;
  return type * 3 + list;
}

}  // namespace

void CTemplateDlg::MarkModified() {
  m_bModified = 1;
  if (m_fnSetModified) m_fnSetModified();
}

void CTemplateDlg::OnInitDialog() {
  m_nCheckedSlot = 0;
  m_strPreviewCaption = "Preview of AM Email message";
  GetMessageTemplates();
  m_nType = kEmail;
  m_bShowSalutation = false;
  FillTemplateLists(true);
  ShowPreview();
  if (m_pDoc->SchEmail.empty())
    m_pDoc->MessageBox(
        "Warning: there is no school email address specified in Parvisto settings\n\nTo enable "
        "email messages to be sent, please enter a valid school email address in the 'school "
        "details' tab",
        "Parvisto", MB_OK);
}

int CTemplateDlg::GetMessageTemplates() {
  CParvistoPDoc& doc = *m_pDoc;
  doc.ShowWait("Obtaining template data", true);
  doc.SetWaitRange(doc.Timeout, 0);
  std::string reply;
  const int result = templates::FetchTemplates(doc, &m_Templates, &reply);
  m_bFetched = result == 1;
  if (!reply.empty()) {
    const std::string path =
        m_strTemplateXmlPath.empty()
            ? (std::filesystem::path(doc.GetAppPath()) / "template.xml").string()
            : m_strTemplateXmlPath;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << reply;
    if (!out) doc.WriteLog("template.xml could not be written: " + path);
  }
  doc.CloseWait();
  doc.DeleteInternetSession();
  return result;
}

void CTemplateDlg::FillTemplateLists(bool refill) {
  // The letter page fills only the first list, so a checked slot left at PM or LATE would preview
  // an empty one.
  if (m_nType == kLetter) m_nCheckedSlot = 0;
  if (refill) {
    for (List& list : m_Lists) list = List();
    // Position among the templates of the current type, not in m_Templates: with types 1, 2, 1 on
    // the e-mail page the last one gets p = 1.
    int p = 0;
    for (const CMessageTemplate& t : m_Templates) {
      if (t.MessageID.empty()) break;
      if ((m_nType == kEmail && t.MessageType == "1") ||
          (m_nType == kSms && t.MessageType == "2")) {
        for (List& list : m_Lists) list.items.push_back(t.MessageTitle);
        const std::string* flags[3] = {&t.EmailAM, &t.EmailPM, &t.EmailLATE};
        const std::string* sms[3] = {&t.SMSAM, &t.SMSPM, &t.SMSLATE};
        for (int k = 0; k < 3; ++k) {
          const int slot = SlotOf(m_nType, k);
          // A flag fills a slot only while it is still -1, so a choice already made survives a
          // refill and the first flagged template wins over later ones.
          if (*(m_nType == kEmail ? flags[k] : sms[k]) == "1" && m_nSlotIndex[slot] == -1) {
            m_nSlotIndex[slot] = p;
            m_strSlotID[slot] = t.MessageID;
          }
        }
        ++p;
      } else if (m_nType == kLetter && t.MessageType == "3") {
        m_Lists[0].items.push_back(t.MessageTitle);
        // Letters are not looked up by flags; the first one found becomes the initial choice.
        if (m_nSlotIndex[kLetterSlot] == -1) {
          m_nSlotIndex[kLetterSlot] = p;
          m_strSlotID[kLetterSlot] = t.MessageID;
        }
        ++p;
      }
    }
  }
  const int lists = m_nType == kLetter ? 1 : 3;
  for (int k = 0; k < lists; ++k) {
    // A remembered position can lie past the end once templates have gone; the list then shows no
    // selection, while m_nSlotIndex keeps its value.
    const int index = m_nSlotIndex[SlotOf(m_nType, k)];
    m_Lists[k].selection =
        index >= 0 && index < static_cast<int>(m_Lists[k].items.size()) ? index : -1;
  }
}

void CTemplateDlg::ShowPreview() {
  static const char* const kCaptions[] = {"Preview of AM ", "Preview of PM ", "Preview of LATE "};
  // Values outside 0 to 2 count as LATE, which keeps both arrays in range.
  const int slot = m_nCheckedSlot >= 0 && m_nCheckedSlot < 3 ? m_nCheckedSlot : 2;
  const List& list = m_Lists[slot];
  const std::string title =
      list.selection >= 0 && list.selection < static_cast<int>(list.items.size())
          ? list.items[static_cast<size_t>(list.selection)]
          : std::string();
  if (m_nType == kLetter)
    m_strPreviewCaption = "Preview of selected letter";
  else
    m_strPreviewCaption =
        std::string(kCaptions[slot]) + (m_nType == kEmail ? "Email message" : "SMS message");
  // This index counts the whole of m_Templates, unlike a list selection, and OnEdit hands it to
  // the editor. The lookup goes by title, so of two templates of one type with the same title the
  // first is shown.
  m_nPreviewIndex = FindTemplateByTitle(title);
  m_strPreviewBody = m_nPreviewIndex >= 0 ? GetTemplateBody(m_nPreviewIndex) : std::string();
}

std::string CTemplateDlg::GetTemplateBody(int index) const {
  if (index < 0 || index >= static_cast<int>(m_Templates.size())) return {};
  const CMessageTemplate& t = m_Templates[static_cast<size_t>(index)];
  return templates::BodyToText(t.MessageBody, t.MessageType == "3");
}

std::string CTemplateDlg::GetTemplateTitle(int index) const {
  if (index < 0 || index >= static_cast<int>(m_Templates.size())) return {};
  return m_Templates[static_cast<size_t>(index)].MessageTitle;
}

int CTemplateDlg::FindTemplateByTitle(const std::string& title) const {
  const std::string type = std::to_string(CurrentWireType());
  for (size_t i = 0; i < m_Templates.size() && !m_Templates[i].MessageID.empty(); ++i)
    if (m_Templates[i].MessageType == type && m_Templates[i].MessageTitle == title)
      return static_cast<int>(i);
  return -1;
}

void CTemplateDlg::ReadSelections() {
  const int lists = m_nType == kLetter ? 1 : 3;
  // Takes over the page being shown; the slots of the other types keep the positions stored
  // earlier.
  for (int k = 0; k < lists; ++k) m_nSlotIndex[SlotOf(m_nType, k)] = m_Lists[k].selection;
  int position[3] = {0, 0, 0};
  for (const CMessageTemplate& t : m_Templates) {
    if (t.MessageID.empty()) break;
    const int type = t.MessageType == "1"   ? 0
                     : t.MessageType == "2" ? 1
                     : t.MessageType == "3" ? 2
                                            : -1;
    if (type < 0) continue;
    const int first = type == kLetter ? kLetterSlot : type * 3;
    const int last = type == kLetter ? kLetterSlot : type * 3 + 2;
    // With m_nSlotIndex[kSmsPM] at 2, the third text template supplies the ID and school. A slot
    // at -1 equals no position and keeps the ID it had.
    for (int slot = first; slot <= last; ++slot)
      if (m_nSlotIndex[slot] == position[type]) {
        m_strSlotID[slot] = t.MessageID;
        m_strSlotSchool[slot] = t.SchoolID;
      }
    ++position[type];
  }
}

void CTemplateDlg::OnOK() {
  // The defaults below stand for slots the school has left empty; after a failed fetch
  // every slot looks empty, and sending them would put the defaults over the school's own.
  if (!m_bFetched) {
    m_pDoc->WriteLog("Template choices not sent: the school's templates could not be read");
    return;
  }
  ReadSelections();
  for (int slot = 0; slot < 6; ++slot)
    if (m_strSlotID[slot].empty()) {
      m_strSlotID[slot] = kDefaultIDs[slot];
      m_bModified = 1;
    }
  if (m_bModified) SetMessageTemplates();
}

int CTemplateDlg::SetMessageTemplates() {
  CParvistoPDoc& doc = *m_pDoc;
  doc.ShowWait("Updating template data", true);
  doc.SetWaitRange(doc.Timeout, 0);
  static const char* const keys[] = {
      "&emailAM=", "&emailPM=", "&emailLATE=", "&txtAM=", "&txtPM=", "&txtLATE="};
  std::string body = "ID=" + std::to_string(doc.SchID);
  // The keys stand in slot order, so key 3, &txtAM=, takes m_strSlotID[kSmsAM].
  for (int slot = 0; slot < 6; ++slot) body += keys[slot] + doc.CleanString(m_strSlotID[slot], 1);
  doc.WriteLog(body);
  const std::string reply = doc.PostXMLData(doc.GetServerURL(51), body, "POST", 0);
  if (reply.empty()) {
    doc.MessageBox("Unable to update template info - please try again", "Parvisto", MB_OK);
    doc.CloseWait();
    // m_bModified stays set here, so the next OnOK sends the choices again.
    return 0;
  }
  int status = -1;
  if (templates::ReadStatus(reply, &status) && status == 0) {
    doc.MessageBox("Templates amended OK", "Parvisto", MB_OK);
    doc.WriteLog("SetMessageTemplates change ok");
  } else {
    doc.WriteLog("SetMessageTemplates error ");
  }
  doc.CloseWait();
  doc.DeleteInternetSession();
  m_bModified = 0;
  return 1;
}

// Adds a template when messageId is empty and amends that one otherwise. title and body go into
// the request as they are, so the caller must have encoded them with CleanString; only messageId
// is encoded here. The result is 0 when no reply came and 1 after any reply, even one with an
// error status.
int CTemplateDlg::SaveTemplate(const std::string& title, const std::string& body,
                               const std::string& messageId) {
  CParvistoPDoc& doc = *m_pDoc;
  doc.ShowWait("Adding new template", true);
  doc.SetWaitRange(doc.Timeout, 0);
  const std::string type = std::to_string(CurrentWireType());
  const bool adding = messageId.empty();
  const std::string request =
      (adding ? "ID=" + std::to_string(doc.SchID) : "MessageID=" + doc.CleanString(messageId, 1)) +
      "&type=" + type + "&msgbody=" + body + "&msgtitle=" + title;
  const std::string reply = doc.PostXMLData(doc.GetServerURL(adding ? 48 : 49), request, "POST", 0);
  if (reply.empty()) {
    doc.MessageBox("Unable to update template info - please try again", "Parvisto", MB_OK);
    doc.CloseWait();
    return 0;
  }
  int status = -1;
  if (templates::ReadStatus(reply, &status) && status == 0) {
    doc.MessageBox(adding ? "Template added OK" : "Template amended OK", "Parvisto",
                   MB_OK | MB_ICONINFORMATION);
    doc.WriteLog(adding ? "SetMessageTemplates added ok" : "SetMessageTemplates amended ok");
  } else {
    doc.WriteLog("SetMessageTemplates error ");
  }
  doc.CloseWait();
  doc.DeleteInternetSession();
  return 1;
}

int CTemplateDlg::DeleteTemplate(const std::string& messageId) {
  CParvistoPDoc& doc = *m_pDoc;
  doc.ShowWait("Deleteing template", true);
  doc.SetWaitRange(doc.Timeout, 0);
  const std::string reply = doc.PostXMLData(
      doc.GetServerURL(50), "MessageID=" + doc.CleanString(messageId, 1), "POST", 0);
  if (reply.empty()) {
    doc.MessageBox("Unable to delete template - please try again", "Parvisto", MB_OK);
    doc.CloseWait();
    return 0;
  }
  int status = -1;
  if (templates::ReadStatus(reply, &status) && status == 0) {
    doc.MessageBox("Templates deleted OK", "Parvisto", MB_OK | MB_ICONINFORMATION);
    doc.WriteLog("DeleteTemplate change ok ID: " + messageId);
  } else {
    doc.MessageBox("An error occured whilst attempting to delete this template\n\nPlease try later",
                   "Parvisto", MB_OK | MB_ICONERROR);
    doc.WriteLog("DeleteTemplate error for ID:" + messageId);
  }
  doc.CloseWait();
  doc.DeleteInternetSession();
  return 1;
}

// Returns an empty string when no template of the current type has this title, the ID to overwrite
// after a Yes, "-1" after a No, and "-2" when the template has school "0" and may not be replaced.
// The title must be the typed one, not the encoded one, because it is compared with the stored
// titles.
std::string CTemplateDlg::CheckDuplicateTitle(const std::string& title) {
  const std::string type = std::to_string(CurrentWireType());
  const CMessageTemplate* found = nullptr;
  for (const CMessageTemplate& t : m_Templates) {
    if (t.MessageID.empty()) break;
    if (t.MessageTitle == title && t.MessageType == type) {
      found = &t;
      break;
    }
  }
  if (!found) return {};
  CParvistoPDoc& doc = *m_pDoc;
  if (doc.MessageBox("This template already exists - do you want to overwrite?", "Templates",
                     MB_YESNO) == IDYES) {
    if (found->SchoolID == "0") {
      doc.MessageBox(
          "Sorry - this template cannot be overwritten - please rename the template and press "
          "'Save'",
          "Templates", MB_OK);
      doc.WriteLog("Cannot overwrite this template: " + title);
      return "-2";
    }
    doc.WriteLog("Duplicate Title - Yes to overwrite: " + title);
    return found->MessageID;
  }
  doc.WriteLog("Duplicate Title - No to overwrite: " + title);
  return "-1";
}

void CTemplateDlg::OnTypeChange(int type) {
  m_nType = type >= kEmail && type <= kLetter ? type : kEmail;
  m_bShowSalutation = m_nType == kLetter && m_pDoc->InterfaceType == 2;
  if (m_bShowSalutation) m_nSalutation = m_pDoc->CMISSalutation;
  FillTemplateLists(true);
  // Passing the list its own selection again checks the first slot and refreshes the preview; it
  // also marks the page as modified.
  OnListChange(0, m_Lists[0].selection);
}

void CTemplateDlg::OnSlotClicked(int slot) {
  m_nCheckedSlot = slot;
  ShowPreview();
}

// slot must be 0 to 2, as it indexes m_Lists directly.
void CTemplateDlg::OnListChange(int slot, int selection) {
  MarkModified();
  m_nCheckedSlot = slot;
  m_Lists[slot].selection = selection;
  // Stored at once, because a change of type rebuilds the lists from m_nSlotIndex. A letter's
  // choice is stored only when ReadSelections runs.
  if (m_nType != kLetter) m_nSlotIndex[SlotOf(m_nType, slot)] = selection;
  ShowPreview();
}

void CTemplateDlg::OnSalutationChange(int selection) {
  m_nSalutation = selection;
  m_pDoc->CMISSalutation = selection;
  m_pDoc->WriteLog("CMIS salutation set to: " + std::to_string(selection));
  m_pDoc->SaveSettings(0);
}

void CTemplateDlg::OnDelete() {
  MarkModified();
  // Fills m_strSlotID and m_strSlotSchool from what is selected now; the school check and the
  // delete below depend on both.
  ReadSelections();
  CParvistoPDoc& doc = *m_pDoc;
  if (doc.MessageBox("Are you sure you want to delete the selected template?", "Delete",
                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
    doc.WriteLog("No selected at delete template");
    return;
  }
  const int list = m_nCheckedSlot == 0 ? 0 : m_nCheckedSlot == 1 ? 1 : 2;
  const int slot = m_nType == kLetter ? kLetterSlot : SlotOf(m_nType, list);
  if (m_strSlotSchool[slot] == "0") {
    doc.MessageBox(
        "Sorry - cannot delete this message\nThis is one of the default Parvisto templates",
        "Parvisto", MB_OK);
    return;
  }
  DeleteTemplate(m_strSlotID[slot]);
  GetMessageTemplates();
  FillTemplateLists(true);
  ShowPreview();
}

// An edit saves under the ID that the editor carries, so it skips the duplicate check; the other
// two commands get theirs from CheckDuplicateTitle.
void CTemplateDlg::OnEdit() { RunEditorAndSave(m_nPreviewIndex, 1, false); }
void CTemplateDlg::OnCreateNew() { RunEditorAndSave(-1, 1, true); }
// Imports are encoded as the other bodies: the word-oriented cleaning would break the
// RTF's \'hh escapes and \* groups.
void CTemplateDlg::OnImport() { RunEditorAndSave(-2, 1, true); }

void CTemplateDlg::RunEditorAndSave(int index, int cleanMode, bool checkAgain) {
  CNewTemplateDlg editor;
  editor.Init(this, index);
  const int result = m_fnRunEditor ? m_fnRunEditor(editor) : IDCANCEL;
  if (result != IDOK) return;
  const std::string typedTitle = editor.m_strTitle;
  std::string body = templates::TextToBody(editor.m_strBody);
  // Text messages go without line breaks; they are taken out before the body is
  // encoded, which would hide them.
  if (m_nType == kSms) {
    std::string kept;
    for (size_t i = 0; i < body.size(); ++i) {
      // Removes the two characters backslash and n as a pair and puts nothing in their place:
      // one\ntwo becomes onetwo. The length test keeps a lone backslash at the end.
      if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == 'n') {
        ++i;
        continue;
      }
      kept += body[i];
    }
    body = kept;
  }
  const std::string title = m_pDoc->CleanString(typedTitle, cleanMode);
  body = m_pDoc->CleanString(body, cleanMode);
  std::string messageId = editor.m_strMessageID;
  if (checkAgain) {
    // An empty result here leads SaveTemplate to add, an ID to overwrite.
    messageId = CheckDuplicateTitle(typedTitle);
    if (messageId == "-1" || messageId == "-2") return;
  }
  if (SaveTemplate(title, body, messageId) == 1) {
    GetMessageTemplates();
    FillTemplateLists(true);
    ShowPreview();
  } else {
    m_pDoc->MessageBox("Template did not save", "Parvisto", MB_OK);
  }
}

#include "calllist/ResultTexts.h"

#include "calllist/PhoneNumberRules.h"
#include "calllist/RuleText.h"

namespace calllist {

namespace {

void NumberKinds(int country, const CallResultRecord& record, bool& landline, bool& mobile) {
  switch (country) {
    case 0:
      landline = HasLandlineIreland(record);
      mobile = HasMobileIreland(record);
      break;
    case 2:
      landline = HasLandlineNewZealand(record);
      mobile = HasMobileNewZealand(record);
      break;
    case 3:
      landline = HasLandlineAustralia(record);
      mobile = HasMobileAustralia(record);
      break;
    default:
      landline = HasLandlineUK(record);
      mobile = HasMobileUK(record);
      break;
  }
}

std::string QueueText(const CallRuleSettings& settings, const CallResultRecord& record,
                      bool landline, bool mobile) {
  const bool tried = record.Tries > 0;
  if (settings.CallMode == 1) {
    if (tried) return "Called, no response yet ";
    if (settings.SendLateSMS == 1 && BeginsWith(record.Session, "LATE")) return "Txt queuing ";
    return "Call queuing ";
  }
  if (settings.CallMode == 2) {
    if (!landline) return "Txt queuing ";
    if (mobile) return tried ? "Called, no response yet/txt queuing " : "Call/txt queuing ";
    return tried ? "Called, no response yet" : "Call queuing ";
  }
  return "Txt queuing ";
}

}  // namespace

std::string GetCallStatusText(const CallRuleSettings& settings, const CallResultRecord& record,
                              const std::string& action1, int sentIt, bool today,
                              const std::string& txtSent) {
  bool landline = false;
  bool mobile = false;
  NumberKinds(settings.Country, record, landline, mobile);
  const int txt = LeadingNumber(txtSent);

  std::string text;
  switch (LeadingNumber(action1)) {
    case 1: text = "Unaware "; break;
    case 2: text = "Aware "; break;
    case 3: text = "Left Message "; break;
    case 5: text = "Late message "; break;
    case 9: text = "Call Stopped "; break;
    default:
      if (sentIt == 2) {
        text = settings.CallMode == 1   ? "UNABLE to call "
               : settings.CallMode == 2 ? "UNABLE to call/txt "
                                        : "UNABLE to txt";
      } else if (sentIt == 3) {
        text = "Cancelled by user ";
      } else if (sentIt == 4) {
        text = "UNABLE to find record ";
      } else if (today) {
        text = QueueText(settings, record, landline, mobile);
      } else if (settings.CallMode == 1 || landline) {
        text = "Unobtainable ";
      } else if (txt == 0) {
        text = "Txt not sent";
      }
      break;
  }

  switch (txt) {
    case 1: text = landline ? text + "/Txt sent" : "Txt sent"; break;
    case 4: text = landline ? text + "/Txt failed" : "Txt failed"; break;
    case 5:
      text = landline ? text + "/Txt failed (8hrs pending)" : "Txt failed  (8hrs pending)";
      break;
    case 6: text = landline ? text + "/Txt blocked" : "Txt blocked"; break;
    case 3:
      if (BeginsWith(text, "Call")) {
        if (!today)
          text = "Txt delivered";
        else if (record.Tries > 0)
          text = "Called, no response yet/Txt delivered";
        else
          text = "Call queuing/Txt delivered";
      } else if (text.empty() || BeginsWith(text, "Txt ")) {
        text = "Txt delivered";
      } else {
        text += "/ Txt delivered";
      }
      break;
    default: break;
  }

  if (txtSent == "2") text = "Aware";
  return text;
}

std::string GetResponseText(const std::string& action2, const std::string& txtSent) {
  std::string text;
  switch (LeadingNumber(action2)) {
    case 1: text = "Voice message "; break;
    case 2: text = "Connected to sch "; break;
    case 3: text = "Answer mach "; break;
    case 4: text = "Not connected to sch "; break;
    case 5: text = "Acknowledged "; break;
    default: text = "none"; break;
  }
  if (LeadingNumber(txtSent) == 2) text = text == "none" ? "Txt reply" : text + "/Txt reply";
  return text;
}

}  // namespace calllist

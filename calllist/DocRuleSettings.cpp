#include "calllist/DocRuleSettings.h"

namespace calllist {

CallRuleSettings RuleSettingsFromDocument(const CDocSettings& doc) {
  CallRuleSettings s;
  s.Country = doc.Country;
  s.CallMode = doc.CallMode;
  s.SendLateSMS = doc.SendLateSMS;
  s.SchSTD = doc.SchSTD;
  s.ROIStd = doc.ROIStd;
  s.InterfaceType = doc.InterfaceType;
  s.SchID = doc.SchID;
  s.DefaultScriptID = doc.DefaultScriptID;
  return s;
}

}  // namespace calllist

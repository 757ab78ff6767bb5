// The settings that the call-list rules read, copied from the document before a run.
#pragma once

#include <string>

namespace calllist {

struct CallRuleSettings {
  int Country = 0;          // 0 Ireland, 1 United Kingdom, 2 New Zealand, 3 Australia, 4, 5
  int CallMode = 1;         // 1 voice call, 2 voice or text, anything else text message
  int SendLateSMS = 0;      // 1: late pupils are contacted by text message only
  std::string SchSTD;       // the school's own dialling code
  int ROIStd = 0;           // 1: short Irish numbers get SchSTD in front
  int InterfaceType = 0;    // 6 changes two normalisation steps
  int SchID = 0;            // chooses between two language indexes for some schools
  int DefaultScriptID = 0;  // language index of unknown home-language codes
};

}  // namespace calllist

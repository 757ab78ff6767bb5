// The service's side of templates, letters and text messages: each school's templates
// beside the service's defaults (SchoolID "0"), the six chosen templates, letter audits,
// incoming texts, the text history of calls and texts, and the school's dedicated number
// (47 to 51, 53 to 59).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testing/servicesim/FormBody.h"
#include "testing/servicesim/RowsetReader.h"

namespace pv::sim {

struct MessageState {
  std::vector<Fields> templates;  // MessageID, MessageType, MessageBody, MessageTitle, SchoolID
  int nextTemplateId = 101;
  std::map<std::string, Fields> choices;               // school -> emailAM .. txtLATE
  std::vector<std::string> audits;                     // the xmlMsg of each letter audit
  std::vector<Fields> textsIn;                         // Language records (any school)
  std::map<std::string, std::vector<Fields>> history;  // callid -> its Event records
  std::string longNumber;                              // "" when the school has none
};

// The service's defaults: e-mail 1, 2, 3, text 5, 7 and letter 9.
void ResetMessages(MessageState& state);

// Answers web method `number` when it is one of these; false for any other method.
bool HandleMessageRequest(int number, const FormBody& form, MessageState& state, int* status,
                          std::string* body);

// The control "message": kind "template" (fields as a Template), "no_templates" (none at
// all), "textin" (a Language record), "event" (callid and an Event record) or
// "longnumber" (Longnumber).
bool AddMessageRecord(MessageState& state, const Fields& pairs);

}  // namespace pv::sim

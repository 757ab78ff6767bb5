// The service's side of the school's smaller requests: home languages, the language list,
// write-back reports, the emergency contact, the service status and the log upload.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testing/servicesim/FormBody.h"
#include "testing/servicesim/RowsetReader.h"

namespace pv::sim {

struct SchoolRequestState {
  // Rows of GetLanguages as a test set them (any school); empty: three of the school's.
  std::vector<Fields> languages;
  // RecID -> language, as UploadMotherTongueData took them.
  std::map<std::string, std::string> motherTongue;
  // FileName -> its LogUpload pieces joined in the order they came.
  std::map<std::string, std::string> logUploads;
  int logPieces = 0;  // LogUpload requests answered so far
};

// Answers web method `number` when it is one of these; false for any other method.
// `values` are the school's settings (school_id, service_mins, service_status,
// writeback_rows, writeback_code, contact_mobile, contact_email, contact_amended,
// contact_code, log_fail_piece: the number of the LogUpload request that gets a 500, counted
// from the last reset). A body without one of the method's keys is refused with 500, as the
// service refuses it. A code setting of "none" answers without a code.
bool HandleSchoolRequest(int number, const FormBody& form, SchoolRequestState& state,
                         std::map<std::string, std::string>& values, int* status,
                         std::string* body);

}  // namespace pv::sim

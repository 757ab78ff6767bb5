// The demo school as the report files that a SEEMIS or a Vadide Zuzuze school saves from
// its MIS each day (CSV, as this platform reads them): the contact and absence reports of
// SEEMIS, the pupil, parent and register exports of Vadide Zuzuze.
#pragma once

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "testing/demo/DemoSchool.h"

namespace pv::demo {

// File name and contents.
using DemoFiles = std::vector<std::pair<std::string, std::string>>;

// "contacts.csv" and "absences.txt": one absence report holds the absent and the late.
DemoFiles SeemisFiles(const DemoSchool& school, std::time_t day);
// The three exports, named with the day as Vadide Zuzuze names them.
DemoFiles VadideFiles(const DemoSchool& school, std::time_t day);

}  // namespace pv::demo

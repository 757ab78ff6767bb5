// The instruction count's calibration on its own (bench/CountCalibration.h): run through
// bench/count-instructions.sh, which fails when the marks of a kind do not agree.
#include "bench/CountCalibration.h"

int main() {
  bench::CountCalibration("count");
  return 0;
}

// The digest list is fetched from the web host: no line of it may stop a listed file from
// being checked, nor make another file pass.
#include <cctype>
#include <fstream>

#include "platform/Sha256.h"
#include "server/FileVerifier.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

const std::string& SampleFile() {
  static const std::string path = [] {
    const std::string p = fuzz::ScratchFolder() + "/sample.exe";
    std::ofstream(p, std::ios::binary) << "program bytes";
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // control byte \0 list
  std::vector<std::string> parts = fuzz::SplitParts(data, size, 2);
  const unsigned control = fuzz::TakeByte(parts[0]);
  const std::string& list = parts[1];

  CFileVerifier verifier;
  const bool loaded = verifier.LoadList(list);
  FUZZ_CHECK(loaded == verifier.HasList(), list);
  if (!loaded)
    FUZZ_CHECK(verifier.Check(SampleFile(), "x.exe") == VerifyResult::kListUnavailable, list);

  // A list holding a zero byte or starting with a UTF-16 mark is no 8-bit text list: the
  // decoder reads it as UTF-16, and then no line of it is the file's own. The lines below
  // are asked only of 8-bit text lists.
  if (list.find('\0') != std::string::npos || list.rfind("\xFE\xFF", 0) == 0 ||
      list.rfind("\xFF\xFE", 0) == 0)
    return 0;

  // The file's own line, in either case of digits and name, after whatever came before.
  std::string digest = pv::Sha256OfFile(SampleFile());
  FUZZ_CHECK(digest.size() == 64, digest);
  std::string name = "PVUpdate4.exe";
  for (size_t i = 0; i < digest.size(); ++i)
    if (control & 1)
      digest[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(digest[i])));
  if (control & 2)
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char* separator = control & 4 ? " *" : "  ";
  const std::string ending = control & 8 ? "\r\n" : "\n";
  std::string withOwn = list;
  if (!withOwn.empty() && withOwn.back() != '\n') withOwn += '\n';
  withOwn += digest + separator + name + ending;
  FUZZ_CHECK(verifier.LoadList(withOwn), withOwn);
  FUZZ_CHECK(verifier.Check(SampleFile(), "pvupdate4.EXE") == VerifyResult::kVerified, withOwn);

  // The same line with one digit changed never passes.
  std::string wrong = digest;
  wrong[control % 64] = wrong[control % 64] == '0' ? '1' : '0';
  std::string withWrong = list;
  if (!withWrong.empty() && withWrong.back() != '\n') withWrong += '\n';
  withWrong += wrong + separator + name + ending;
  FUZZ_CHECK(verifier.LoadList(withWrong), withWrong);
  FUZZ_CHECK(verifier.Check(SampleFile(), "PVUpdate4.exe") == VerifyResult::kMismatch, withWrong);
  return 0;
}

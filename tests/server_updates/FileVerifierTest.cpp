#include <gtest/gtest.h>

#include <cctype>

#include "platform/Sha256.h"
#include "server/FileVerifier.h"
#include "tests/platform/TempFolder.h"

TEST(Sha256, KnownDigestsOfTextAndFiles) {
  struct Case {
    std::string text, digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // More than one read of the file's buffer.
      {std::string(200000, 'a'), ""},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    const std::string path = folder.Write("f.bin", c.text);
    if (!c.digest.empty()) {
      EXPECT_EQ(pv::Sha256OfText(c.text), c.digest);
    }
    EXPECT_EQ(pv::Sha256OfFile(path), pv::Sha256OfText(c.text)) << c.text.size();
  }
  EXPECT_EQ(pv::Sha256OfFile(folder.File("missing")), "");
}

TEST(FileVerifier, ListLinesAndChecks) {
  TempFolder folder;
  const std::string program = folder.Write("PVUpdate4.exe", "new program");
  const std::string other = folder.Write("Other.dll", "something else");
  const std::string tool = folder.Write("Tool.dll", "a tool");
  const std::string good = pv::Sha256OfText("new program");
  // Hexadecimal digits may be published in capitals.
  std::string upper = pv::Sha256OfText("a tool");
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string list = "# published digests\r\n" + good + "  pvupdate4.EXE\r\n" +
                           pv::Sha256OfText("x").substr(0, 63) + "  Short.dll\n" +
                           pv::Sha256OfText("y") + "  ../Other.dll\n" + pv::Sha256OfText("z") +
                           "  sub/Other.dll\n" + pv::Sha256OfText("z") + " *Other.dll\n" + upper +
                           "  Tool.dll\n";
  CFileVerifier verifier;
  ASSERT_TRUE(verifier.LoadList(list));

  struct Case {
    std::string path, name;
    VerifyResult expected;
  };
  const Case cases[] = {
      {program, "PVUpdate4.exe", VerifyResult::kVerified},  // names compare without case
      {tool, "Tool.dll", VerifyResult::kVerified},          // digits compare without case
      {other, "Other.dll", VerifyResult::kMismatch},        // listed with another digest
      {program, "Short.dll", VerifyResult::kNotListed},     // a digest one digit short is no entry
      {program, "ParvistoSIMS.exe", VerifyResult::kNotListed},
      {folder.File("gone.exe"), "PVUpdate4.exe", VerifyResult::kFileUnreadable},
  };
  for (const Case& c : cases) EXPECT_EQ(verifier.Check(c.path, c.name), c.expected) << c.name;

  // Lists saved by other tools: an encoding mark, blanks after the name, UTF-16.
  const std::string line = good + "  PVUpdate4.exe";
  std::string utf16 = "\xFF\xFE";
  for (char c : line + "\r\n") utf16 += std::string(1, c) + '\0';
  for (const std::string& saved : {"\xEF\xBB\xBF" + line + "\r\n", line + " \t\r\n", utf16}) {
    CFileVerifier shaped;
    ASSERT_TRUE(shaped.LoadList(saved));
    EXPECT_EQ(shaped.Check(program, "PVUpdate4.exe"), VerifyResult::kVerified);
  }

  CFileVerifier empty;
  EXPECT_FALSE(empty.LoadList("not a digest list\n"));
  EXPECT_EQ(empty.Check(program, "PVUpdate4.exe"), VerifyResult::kListUnavailable);
}

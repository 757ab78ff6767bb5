/*
 * Checks where profile values are stored and that they read back as written. The fixture points
 * XDG_CONFIG_HOME at a temporary folder of its own, so the default file is a throwaway one.
 * SetProfileFile and PV_PROFILE_FILE each put another file in its place.
 */
#include "platform/ProfileStore.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pv;

namespace {

class ProfileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared first because the variable outranks whatever SetProfileFile chose.
    unsetenv("PV_PROFILE_FILE");
    setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1);
    SetProfileFile("");
  }
  void TearDown() override { SetProfileFile(""); }

  TempFolder m_dir;
};

TEST_F(ProfileStoreTest, LivesInTheUsersConfigurationFolder) {
  EXPECT_EQ(m_dir.File("Parvisto/Parvisto.ini"), GetProfileFile());
  EXPECT_EQ(100, GetProfileInt("Settings", "C1", 100));
  EXPECT_EQ("d", GetProfileString("Settings", "X", "d"));

  ASSERT_TRUE(WriteProfileInt("ListCtrls", "CO", -5));
  ASSERT_TRUE(WriteProfileString("Settings", "C1O", "160"));
  // Section and key are matched without regard to case, while the file keeps the spelling first
  // written.
  EXPECT_EQ(-5, GetProfileInt("listctrls", "co", 0));
  EXPECT_EQ(160, GetProfileInt("Settings", "C1O", 0));
  EXPECT_EQ("[ListCtrls]\r\nCO=-5\r\n[Settings]\r\nC1O=160\r\n",
            TempFolder::Read(m_dir.File("Parvisto/Parvisto.ini")));
}

TEST_F(ProfileStoreTest, TestsChooseTheFile) {
  const std::string set = m_dir.File("set.ini");
  SetProfileFile(set);
  ASSERT_TRUE(WriteProfileString("Settings", "Long", std::string(400, 'x')));
  EXPECT_EQ(std::string(400, 'x'), GetProfileString("Settings", "Long", ""))
      << "profile values are not cut as INI texts are";

  // set.ini is still the chosen file here, so this shows that the variable wins.
  const std::string env = m_dir.File("env.ini");
  setenv("PV_PROFILE_FILE", env.c_str(), 1);
  EXPECT_EQ(env, GetProfileFile());
  ASSERT_TRUE(WriteProfileInt("Settings", "A", 1));
  EXPECT_TRUE(std::filesystem::exists(env));
  unsetenv("PV_PROFILE_FILE");
}

}  // namespace

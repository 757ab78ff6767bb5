// Test fixture: the full local schema in a temporary SQLite data source, with the
// CurrentDay table object open on it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/CurrentDayTable.h"
#include "platform/OdbcSession.h"
#include "tests/platform_db/OdbcTestEnv.h"

class CallListDb : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(PV_SCHEMA_FILE, std::ios::binary);
    std::ostringstream schema;
    schema << in.rdbuf();
    ASSERT_FALSE(schema.str().empty()) << PV_SCHEMA_FILE;
    ASSERT_TRUE(env.MakeDatabase("PV_DATA_P", "PV_DATA_P.db", schema.str())) << env.LastError();
  }

  void Open() {
    ASSERT_TRUE(SUCCEEDED(table.OpenTable(nullptr, "PV_DATA_P")));
    ASSERT_NE(nullptr, table.m_pSession);
  }
  void Exec(const std::string& sql) {
    ASSERT_TRUE(env.Exec("PV_DATA_P.db", sql)) << env.LastError();
  }
  std::string Dump(const std::string& sql) { return env.Dump("PV_DATA_P.db", sql); }

  OdbcTestEnv env;
  CCurrentDayTable table;
};

#include <gtest/gtest.h>
#include <odbcinst.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/OdbcDataSource.h"
#include "platform/OdbcInstaller.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

std::string Pragma(OdbcSession& session, const std::string& name) {
  OdbcQuery query;
  if (FAILED(query.Open(session, "PRAGMA " + name)) || query.MoveFirst() != S_OK) return "?";
  return query.GetText(0);
}

// Counts the opens of one file by anyone, this process included, from the moment it is
// made. Closes are watched too, so that opens in a row are not merged into one event.
class OpenCounter {
 public:
  explicit OpenCounter(const std::string& file)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watch_(inotify_add_watch(fd_, file.c_str(),
                                 IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE)) {}
  ~OpenCounter() { close(fd_); }
  bool Watching() const { return fd_ >= 0 && watch_ >= 0; }
  int Opens() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_OPEN) != 0) ++opens_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opens_;
  }

 private:
  int fd_;
  int watch_;
  int opens_ = 0;
};

// The configuration is read as the driver manager reads it: compared with its own answer
// for each key, over a user's file and a system's file that name some data sources twice,
// with comments, blanks, indented lines, keys without values and keys given twice. The
// driver manager keeps what it read of a file for a while, so the files are written before
// it reads them: this test comes first in its program.
TEST(OdbcDataSourceRead, ReadsTheDataSourcesAsTheDriverManagerDoes) {
  OdbcTestEnv env;
  const std::string systemFile = std::string(std::getenv("ODBCSYSINI")) + "/odbc.ini";
  const std::string userFile = env.File("user-odbc.ini");
  const std::string keptUser = std::getenv("ODBCINI");
  std::ofstream(systemFile, std::ios::trunc)
      << "; the school's data sources\n"
         "  # set up by the office\n"
         "[ODBC]\nTrace = No\n\n"
         "[PV_BOTH]\nDriver=SQLite3\nDatabase = /system/both.db\nTimeout=9\n"
         "[pv_case]\n"
         "DATABASE=/system/case.db\n"
         "  Timeout = 7\n"
         "#SyncPragma=OFF\n"
         "NoCreat\n"
         "SyncPragma = FULL ; as the office asked\n"
         "Empty =\n"
         "Twice=first\n"
         "Twice=second\n"
         "[PV_SYSTEM]\n"
         "Driver = /usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\r\n"
         "Database=/system/only.db\r\n"
         "[ PV_SPACED ]\nDatabase=/system/spaced.db\n";
  std::ofstream(userFile) << "[PV_BOTH]\nDriver=SQLite3\nDatabase=/user/both.db\n"
                             "[PV_USER]\nDatabase=/user/user.db\nStepAPI=1\n";
  // A file with a key above its first section is passed over whole.
  const std::string strayFile = env.File("stray-odbc.ini");
  std::ofstream(strayFile) << "Stray=above every section\n[PV_SYSTEM]\nDatabase=/stray.db\n";
  setenv("ODBCINI", userFile.c_str(), 1);
  OdbcDataSource::Forget();

  const std::pair<const char*, const char*> asked[] = {
      {"PV_BOTH", "Database"},   {"PV_BOTH", "Timeout"},     {"PV_BOTH", "Driver"},
      {"PV_CASE", "database"},   {"pv_case", "Timeout"},     {"pv_case", "NoCreat"},
      {"pv_case", "SyncPragma"}, {"pv_case", "Empty"},       {"pv_case", "Twice"},
      {"PV_SYSTEM", "Driver"},   {"PV_SYSTEM", "Database"},  {"PV_SPACED", "Database"},
      {"PV_USER", "Database"},   {"PV_USER", "stepapi"},     {"ODBC", "Trace"},
      {"NO_SUCH", "Database"},
  };
  for (const auto& [dataSource, key] : asked) {
    char buffer[512] = {0};
    const int n = SQLGetPrivateProfileString(dataSource, key, "", buffer, sizeof buffer, "odbc.ini");
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0),
              OdbcDataSource::Value(dataSource, key))
        << dataSource << " " << key;
  }
  setenv("ODBCINI", strayFile.c_str(), 1);
  for (const char* key : {"Database", "Stray"}) {
    char buffer[512] = {0};
    const int n = SQLGetPrivateProfileString("PV_SYSTEM", key, "", buffer, sizeof buffer, "odbc.ini");
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0),
              OdbcDataSource::Value("PV_SYSTEM", key))
        << "stray " << key;
  }
  std::string driver;
  OdbcDataSource::Keys keys;
  ASSERT_TRUE(OdbcDataSource::Find("pv_CASE", &driver, &keys));
  EXPECT_EQ("", driver);
  EXPECT_FALSE(OdbcDataSource::Find("NO_SUCH", &driver, &keys));

  setenv("ODBCINI", keptUser.c_str(), 1);
  OdbcDataSource::Forget();
}

class OdbcDataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.MakeDatabase("PV_TEST", "test.db",
                                 "CREATE TABLE Rows (Name TEXT); INSERT INTO Rows VALUES ('one');"))
        << env.LastError();
    ASSERT_TRUE(env.Exec("other.db", "CREATE TABLE Rows (Name TEXT); "
                                     "INSERT INTO Rows VALUES ('other');"));
  }

  std::string FirstRow(OdbcSession& session) {
    OdbcQuery query;
    if (FAILED(query.Open(session, "SELECT Name FROM Rows")) || query.MoveFirst() != S_OK)
      return "?";
    return query.GetText(0);
  }

  OdbcTestEnv env;
};

// A data source on the SQLite driver is connected to with a string that carries its keys;
// each key the school's data source sets must still reach the driver, and a key it leaves
// out keeps the driver's own default.
TEST_F(OdbcDataSourceTest, EveryKeyOfTheDataSourceReachesTheDriver) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> keys;
    const char* pragma;
    const char* expected;
  } const cases[] = {
      {"synchronous full", {{"SyncPragma", "FULL"}}, "synchronous", "2"},
      {"synchronous off", {{"SyncPragma", "OFF"}}, "synchronous", "0"},
      {"synchronous left out", {}, "synchronous", "1"},
      {"write-ahead journal", {{"JournalMode", "WAL"}}, "journal_mode", "wal"},
      {"journal left out", {}, "journal_mode", "delete"},
      {"foreign keys", {{"FKSupport", "1"}}, "foreign_keys", "1"},
      {"foreign keys left out", {}, "foreign_keys", "0"},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A journal mode stays with the file: each case has a database of its own.
    const std::string file = "case" + std::to_string(++made) + ".db";
    ASSERT_TRUE(env.Exec(file, "CREATE TABLE Rows (Name TEXT); INSERT INTO Rows VALUES ('one');"));
    std::vector<std::pair<std::string, std::string>> keys = {{"Database", env.File(file)}};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    OdbcInstaller::RemoveDataSource("PV_KEYS");
    ASSERT_TRUE(OdbcInstaller::WriteDataSourceEntries("PV_KEYS", OdbcInstaller::kDriverName, keys,
                                                      nullptr));
    EXPECT_NE("", OdbcDataSource::ConnectionString("PV_KEYS"));
    OdbcSession session;
    ASSERT_EQ(S_OK, session.Open("PV_KEYS")) << session.LastErrorText();
    EXPECT_EQ(c.expected, Pragma(session, c.pragma));
    EXPECT_EQ("one", FirstRow(session));
  }

  // The file the data source names, and its refusal to make one that is missing.
  ASSERT_TRUE(OdbcInstaller::WriteDataSource("PV_KEYS", env.File("missing.db"), nullptr));
  OdbcSession missing;
  EXPECT_EQ(E_FAIL, missing.Open("PV_KEYS"));
  EXPECT_FALSE(std::filesystem::exists(env.File("missing.db")));

  // The data source's busy time-out: a statement on a file another program holds is given
  // up after the data source's wait, not the driver's default of 100 s.
  ASSERT_TRUE(OdbcInstaller::WriteDataSourceEntries(
      "PV_KEYS", OdbcInstaller::kDriverName,
      {{"Database", env.File("test.db")}, {"Timeout", "300"}}, nullptr));
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(env.File("test.db").c_str(), &other));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
  {
    OdbcSession held;
    ASSERT_EQ(S_OK, held.Open("PV_KEYS"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("?", FirstRow(held));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(60));
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

// Data sources whose keys a connection string cannot carry as they stand, or whose driver
// is not the SQLite driver, are connected to by their name as before.
TEST_F(OdbcDataSourceTest, ADataSourceAStringCannotCarryIsConnectedToByName) {
  struct Case {
    const char* name;
    const char* driver;
    std::vector<std::pair<std::string, std::string>> keys;
    bool carried;
  } const cases[] = {
      {"the program's own", "SQLite3", {{"Database", env.File("test.db")}}, true},
      {"the driver by its file", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
       {{"Database", env.File("test.db")}}, true},
      {"a ';' in a value", "SQLite3", {{"Database", env.File("test.db")}, {"LoadExt", "a;b"}},
       false},
      {"a '{' leading a value", "SQLite3", {{"Database", env.File("test.db")}, {"LoadExt", "{a}"}},
       false},
      {"another driver", "Some Server Driver", {{"Server", "mis-server"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OdbcInstaller::WriteDataSourceEntries("PV_CARRY", c.driver, c.keys, nullptr));
    const std::string text = OdbcDataSource::ConnectionString("PV_CARRY");
    EXPECT_EQ(c.carried, !text.empty()) << text;
    if (c.carried) {
      EXPECT_EQ(0u, text.find(std::string("DRIVER={") + c.driver + "}")) << text;
    }
    OdbcInstaller::RemoveDataSource("PV_CARRY");
  }
  // The user and password a connection is made with stand in for the data source's own.
  ASSERT_TRUE(OdbcInstaller::WriteDataSourceEntries(
      "PV_CARRY", "SQLite3", {{"Database", "x.db"}, {"PWD", "theirs"}, {"Timeout", "5"}}, nullptr));
  EXPECT_EQ("DRIVER={SQLite3};Database=x.db;Timeout=5;PWD=ours",
            OdbcDataSource::ConnectionString("PV_CARRY", {{"PWD", "ours"}}));
  OdbcInstaller::RemoveDataSource("PV_CARRY");
}

// Connections read the configuration once and again only when it changed: a data source
// repointed while the program runs, by the program itself or by another, is followed at
// the next connection.
TEST_F(OdbcDataSourceTest, ConnectionsReadTheConfigurationOnceAndAgainWhenItChanged) {
  const std::string config = std::getenv("ODBCINI");
  OdbcDataSource::ConnectionString("PV_TEST");  // the file as the fixture left it, read
  OpenCounter counter(config);
  ASSERT_TRUE(counter.Watching());
  for (int i = 0; i < 3; ++i) {
    OdbcSession session;
    ASSERT_EQ(S_OK, session.Open("PV_TEST")) << session.LastErrorText();
    EXPECT_EQ("one", FirstRow(session));
    OdbcSession peek;
    ASSERT_EQ(S_OK, peek.OpenWithBusyWait("PV_TEST", std::chrono::milliseconds(0)));
    EXPECT_EQ(env.File("test.db"), OdbcInstaller::ReadDataSourcePath("PV_TEST"));
  }
  EXPECT_EQ(0, counter.Opens()) << "six connections and three looks at an unchanged file";

  ASSERT_TRUE(OdbcInstaller::WriteDataSource("PV_TEST", env.File("other.db"), nullptr));
  const int afterWrite = counter.Opens();
  {
    OdbcSession session;
    ASSERT_EQ(S_OK, session.Open("PV_TEST"));
    EXPECT_EQ("other", FirstRow(session));
    OdbcSession again;
    ASSERT_EQ(S_OK, again.Open("PV_TEST"));
  }
  EXPECT_LE(counter.Opens() - afterWrite, 1) << "two connections after the program's own change";

  // Another program puts a new file in its place.
  std::string text;
  {
    std::ifstream in(config);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const size_t at = text.find(env.File("other.db"));
  ASSERT_NE(std::string::npos, at);
  text.replace(at, env.File("other.db").size(), env.File("test.db"));
  std::ofstream(config + ".new") << text;
  ASSERT_EQ(0, std::rename((config + ".new").c_str(), config.c_str()));
  OdbcSession session;
  ASSERT_EQ(S_OK, session.Open("PV_TEST"));
  EXPECT_EQ("one", FirstRow(session));
}

}  // namespace

/*
 * Runs the document's mother tongue upload and download and its language list download against a
 * server simulator, with a local SQLite database behind the document. A test fills tables through
 * db, tells sim how to answer, calls the document, then compares three traces of the call: the
 * requests the simulator received, the rows left in the tables and the lines in the log. The log
 * and the request list grow through a test, so the checks either clear them, take a count
 * beforehand or allow for the earlier calls.
 */
#include <gtest/gtest.h>

#include "platform/WaitWindow.h"
#include "tests/server/LocalDatabase.h"
#include "tests/server/ServerFixture.h"

namespace {

class HomeLanguagesTest : public ServerFixture {
 protected:
  // The order matters: Make creates the data source that OpenCurrentDay then opens by the same
  // name, and the simulator starts last, once the document has its database and its wait window. A
  // failed ASSERT here ends the set-up and the test body does not run.
  void SetUp() override {
    ServerFixture::SetUp();
    ASSERT_TRUE(db.Make(Doc())) << db.env.LastError();
    ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P")) << Log();
    Doc().SetWaitWindow(&wait);
    StartSim();
  }
  // The wait window and the database are members of this fixture, while the document is reached
  // through the base. The document therefore lets go of both before the base is torn down.
  void TearDown() override {
    Doc().SetWaitWindow(nullptr);
    Doc().CloseDatabase();
    ServerFixture::TearDown();
  }
  // Dump puts a bar between columns, ends each row with a newline and shows NULL as <null>.
  // Sorting by RecID fixes the row order, with NULL first, then the empty string, then A1.
  std::string Temp2() { return db.Dump("SELECT RecID, Language FROM Temp2 ORDER BY RecID"); }
  std::string Languages() {
    return db.Dump(
        "SELECT LanguageID, SchoolID, Description, FirstLangCode FROM Languages ORDER BY "
        "LanguageID");
  }

  LocalDatabase db;
  CRecordingWaitWindow wait;
};

TEST_F(HomeLanguagesTest, OnePupilComesFromTheTableOfTheDisplayMode) {
  ASSERT_TRUE(db.Exec(
      "INSERT INTO CurrentDay (RecID, Forename, Surname, Language) VALUES ('A1', 'Ann', 'Day', 4);"
      "INSERT INTO PreviousDay (RecID, Forename, Surname, Language) VALUES ('A1', 'Ann', 'Prev', "
      "5);"
      "INSERT INTO ReportWizard (RecID, Forename, Surname, Language) VALUES ('A1', 'Ann', 'Rep', "
      "6);"));
  // The same RecID stands in three tables with a different surname in each, so the surname in the
  // message shows which table was read. Mode 0 reads CurrentDay, 1 PreviousDay and 2 ReportWizard.
  // Modes 3 and 4 have no table here, return 1 and send nothing.
  struct Case {
    int mode;
    int result;
    const char* surname;  // nullptr: nothing is sent
  } cases[] = {{0, 0, "Day"}, {1, 0, "Prev"}, {2, 0, "Rep"}, {3, 1, nullptr}, {4, 1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Without this the requests of earlier modes would still be listed and the count of one below
    // would fail from the second pass on.
    ASSERT_TRUE(sim->ClearRequests());
    Doc().m_nDisplayMode = c.mode;
    EXPECT_EQ(c.result, Doc().UploadMotherTongue({"A1"}, 1));
    const auto sent = SentTo("UploadMotherTongueData");
    if (!c.surname) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("1234", sent[0].Form("SchoolID"));
    const std::string xml = sent[0].Form("xmlMsg");
    EXPECT_NE(std::string::npos, xml.find(c.surname)) << xml;
    EXPECT_NE(std::string::npos, xml.find("RecID")) << xml;
  }
  // Two of the five calls log this source, as many as there are modes that send nothing.
  EXPECT_EQ(2, Count(Log(), "Source = UploadMotherTongue"));
}

TEST_F(HomeLanguagesTest, ThePupilListGoesUpAndComesBackIntoTemp2) {
  // Two pupils have an identifier, one has an empty one and one has NULL; the last two must stay
  // out of the message. The first surname carries an ampersand, which has to be escaped for XML,
  // and a plus sign, which a form body would turn into a space if it were not encoded.
  ASSERT_TRUE(
      db.Exec("INSERT INTO Temp2 (RecID, Forename, Surname, Language) VALUES "
              "('A1', 'Ann', 'Smith & Jones+Co', '2'), ('B2', 'Ben', 'Bo', '3'), ('', 'Nobody', "
              "'Id', '4'), "
              "(NULL, 'Nullish', 'Id', '5');"));
  // An empty list sets no limit: both pupils with an identifier go up in a single request.
  EXPECT_EQ(0, Doc().UploadMotherTongue({}, 0));
  auto sent = SentTo("UploadMotherTongueData");
  ASSERT_EQ(1u, sent.size());
  const std::string xml = sent[0].Form("xmlMsg");
  EXPECT_NE(std::string::npos, xml.find("Smith &amp; Jones+Co")) << xml;
  EXPECT_NE(std::string::npos, xml.find("B2")) << xml;
  EXPECT_EQ(std::string::npos, xml.find("Nobody")) << xml;
  EXPECT_EQ(std::string::npos, xml.find("Nullish")) << xml;
  EXPECT_EQ(1, Count(Log(), "upload mother tongue ok "));

  // The service now holds both; the download writes them over what Temp2 has.
  ASSERT_TRUE(db.Exec("UPDATE Temp2 SET Language = '9'"));
  // Setting 9 in all four rows first makes the download visible. A1 and B2 get back the 2 and 3
  // that were uploaded, while the rows without an identifier keep 9, as nothing in the reply
  // matches them.
  EXPECT_EQ(1, Doc().GetMotherTongue());
  EXPECT_EQ("<null>|9\n|9\nA1|2\nB2|3\n", Temp2());
  EXPECT_EQ(2, Count(Log(), "Mother tongue data:"));
  EXPECT_FALSE(wait.exists);

  // A list limits the upload to its pupils.
  ASSERT_TRUE(sim->ClearRequests());
  // Z9 is not in Temp2. It neither adds a pupil nor makes the call fail; B2 still goes up alone.
  EXPECT_EQ(0, Doc().UploadMotherTongue({"B2", "Z9"}, 0));
  sent = SentTo("UploadMotherTongueData");
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(std::string::npos, sent[0].Form("xmlMsg").find("A1"));
  EXPECT_NE(std::string::npos, sent[0].Form("xmlMsg").find("B2"));
}

TEST_F(HomeLanguagesTest, OnlyACodeOfZeroIsLoggedAsAccepted) {
  ASSERT_TRUE(db.Exec("INSERT INTO Temp2 (RecID, Language) VALUES ('A1', '2');"));
  struct Case {
    const char* reply;
    int status;
    const char* line;  // nullptr: neither line
  } cases[] = {
      {"<int xmlns=\"http://tempuri.org/\">0</int>", 200, "upload mother tongue ok "},
      {"<?xml version=\"1.0\"?><int>5</int>", 200, "upload mother tongue error for retcode: 5"},
      {"", 200, "upload mother tongue error for retcode: "},  // the transport's "OK!"
      {"<int>x1</int>", 200, "upload mother tongue error for retcode: x1"},
      {"<html>Error</html>", 500, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    ASSERT_TRUE(sim->SetReply("UploadMotherTongueData", c.reply, c.status));
    const int before = Count(Log(), "upload mother tongue");
    // The result is 0 whatever the service answers, even for status 500, so the outcome of an
    // upload can be read only from the log.
    EXPECT_EQ(0, Doc().UploadMotherTongue({}, 2));
    const std::string log = Log();
    if (c.line) {
      EXPECT_EQ(before + 1, Count(log, "upload mother tongue"));
      // The line end is part of the search. Without it the case with no code after "retcode: "
      // would also match the earlier line that ends in 5.
      EXPECT_NE(std::string::npos, log.find(std::string(c.line) + "\r\n")) << log;
    } else {
      EXPECT_EQ(before, Count(log, "upload mother tongue"));
    }
  }
}

TEST_F(HomeLanguagesTest, DownloadAppliesElementsInOrderAndSkipsIncompleteOnes) {
  ASSERT_TRUE(db.Exec("INSERT INTO Temp2 (RecID, Language) VALUES ('A1', '1'), ('B2', '1');"));
  // Four elements: A1 with 3, B2 without a language, Z9 which has no row, and A1 again with 4, its
  // children in the other order and after an unknown one. The later A1 wins, so it ends at 4, and
  // B2 keeps its 1.
  ASSERT_TRUE(sim->SetReply("GetMotherTongue",
                            "<xml><Language><languageID>3</languageID><student_id>A1</student_id>"
                            "</Language><Language><student_id>B2</student_id></Language>"
                            "<Language><languageID>7</languageID><student_id>Z9</student_id>"
                            "</Language><Language><x/><student_id>A1</student_id>"
                            "<languageID>4</languageID></Language></xml>"));
  EXPECT_EQ(1, Doc().GetMotherTongue());
  EXPECT_EQ("A1|4\nB2|1\n", Temp2());
  const auto sent = SentTo("GetMotherTongue");
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("SchoolID=1234&StudentID=", sent[0].body);
  // The three complete elements are logged, Z9 among them although it changes no row; the
  // incomplete one is not.
  EXPECT_EQ(3, Count(Log(), "Mother tongue data:"));

  // A failed request, and a reply that is not XML, change no row.
  ASSERT_TRUE(sim->SetReply("GetMotherTongue", "<html>Error</html>", 500));
  // The two failures differ in their result: a refused request gives 0, while a reply that arrives
  // but cannot be parsed gives 1. A result of 1 is thus no proof that rows were updated.
  EXPECT_EQ(0, Doc().GetMotherTongue());
  ASSERT_TRUE(sim->SetReply("GetMotherTongue", "<xml><Language><languageID>9</lang"));
  EXPECT_EQ(1, Doc().GetMotherTongue());
  EXPECT_EQ("A1|4\nB2|1\n", Temp2());
  EXPECT_FALSE(wait.exists);
}

TEST_F(HomeLanguagesTest, LanguageListReplacesTheTableOnlyAfterAGoodReply) {
  ASSERT_TRUE(db.Exec("INSERT INTO Languages VALUES (8, 1234, 'Old', 'ol');"));
  // The defaults of the simulator: three of the school's.
  ASSERT_TRUE(sim->Set("school_id", "1234"));
  // The result is the number of Language elements in the reply. The old row 8 is gone afterwards,
  // so a good reply replaces the table's content and does not merge into it.
  EXPECT_EQ(3, Doc().GetLanguageInfo());
  EXPECT_EQ("1|1234|English|en\n2|1234|Polish|pl\n3|1234|Urdu|ur\n", Languages());
  EXPECT_NE(std::string::npos,
            Log().find("LanguageID: 2 SchoolID: 1234 Desc: Polish Code: pl\r\n"));
  EXPECT_EQ("SchoolID=1234", SentTo("GetLanguages").back().body);

  // Failures keep the rows: a 500 (the message), a reply that is not XML, one without
  // any Language.
  struct Failure {
    const char* reply;
    int status;
    bool message;
  } failures[] = {{"<html>Error</html>", 500, true},
                  {"<xml><Language><language_ID>1", 200, true},
                  {"<xml></xml>", 200, false}};
  for (const Failure& c : failures) {
    SCOPED_TRACE(c.reply);
    ASSERT_TRUE(sim->SetReply("GetLanguages", c.reply, c.status));
    // Prompts pile up over the loop, so the count is taken before the call and only the difference
    // is judged. An empty but well-formed reply returns 0 without troubling the user.
    const size_t asked = Prompter().Calls().size();
    EXPECT_EQ(0, Doc().GetLanguageInfo());
    EXPECT_EQ("1|1234|English|en\n2|1234|Polish|pl\n3|1234|Urdu|ur\n", Languages());
    EXPECT_EQ(asked + (c.message ? 1 : 0), Prompter().Calls().size());
    if (c.message) {
      EXPECT_EQ("Problem obtaining language info - please close down dialog and try again",
                Prompter().Calls().back().text);
    }
  }
  EXPECT_EQ(1, Count(Log(), "Problem in GetLanguageInfo\r\n"));

  // Rows of other schools are kept; bad elements are logged and counted but add no row.
  ASSERT_TRUE(sim->ClearReply("GetLanguages"));
  ASSERT_TRUE(sim->AddLanguage({{"language_ID", "11"},
                                {"description", "Welsh"},
                                {"schoolID", "0"},
                                {"FirstLangCode", "cy"}}));
  ASSERT_TRUE(sim->AddLanguage({{"description", "No id"}, {"schoolID", "1234"}}));
  ASSERT_TRUE(
      sim->AddLanguage({{"language_ID", "1x"}, {"description", "Letters"}, {"schoolID", "1234"}}));
  ASSERT_TRUE(sim->AddLanguage({{"language_ID", "11"},
                                {"description", "Twice"},
                                {"schoolID", "9"},
                                {"FirstLangCode", "tw"}}));
  ASSERT_TRUE(sim->AddLanguage(
      {{"language_ID", "12"}, {"description", "O'Brien & Co"}, {"schoolID", "77"}}));
  // Five elements are counted but two are stored. The one without an identifier, the one with "1x"
  // and the second 11 are each logged as not stored, which makes the three lines checked at the
  // end. For a repeated identifier the first element wins, so 11 stays Welsh. A missing
  // FirstLangCode becomes an empty string, not NULL, and the apostrophe in O'Brien reaches the
  // table intact.
  EXPECT_EQ(5, Doc().GetLanguageInfo());
  EXPECT_EQ("11|0|Welsh|cy\n12|77|O'Brien & Co|\n", Languages());
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("LanguageID:  SchoolID: 1234 Desc: No id Code: \r\n"));
  EXPECT_NE(std::string::npos, log.find("LanguageID: 1x SchoolID: 1234 Desc: Letters Code: "));
  EXPECT_EQ(3, Count(log, "Language not stored: "));
}

}  // namespace

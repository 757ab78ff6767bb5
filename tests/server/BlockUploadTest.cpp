/*
 * Builds a CBlockUpload over a local database and reads back what it posts to a canned HTTP
 * server. The fixture fills the pupil table and the two number lists, starts the simulator for the
 * connection test and points the document's host at the canned server. Whatever a test changes in
 * the data, the host or the link setting has to be in place before its upload is constructed. Rows
 * turns a posted body back into attribute text, so that lists are compared row by row, while the
 * request heads and the log show how each post went.
 */
#include <gtest/gtest.h>

#include "platform/XmlDocument.h"
#include "server/BlockUpload.h"
#include "tests/server/CannedServer.h"
#include "tests/server/LocalDatabase.h"
#include "tests/server/ServerFixture.h"
#include "testing/servicesim/StrictReader.h"

namespace {

// The stated length of zero tells the client that the reply is complete, so it need not wait for
// the connection to close.
const char kOk[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
const char kServerError[] = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";

class BlockUploadTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    ASSERT_TRUE(db.Make(Doc())) << db.env.LastError();
    // P1 is on both lists and has a pupil row in Temp2. GLOBAL has none, so its posted row should
    // carry a number but no pupil details.
    ASSERT_TRUE(db.Exec(
        "INSERT INTO Temp2 (RecID, Forename, Surname, Yr_Reg) VALUES ('P1', 'Amy', 'O''Neil', '9 "
        "B');"
        "INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('P1', '07700900001'), ('GLOBAL', "
        "'01632960000');"
        "INSERT INTO UnRestricted (StudentID, PhoneNo) VALUES ('P1', '07700900002');"));
    SimProcess::Options options;
    options.plainHttp = true;
    StartSim(options);  // the connection test before each post probes it
    // The port is known only once the canned server is running, so the host is put together here.
    // A test that needs other answers overwrites it with the port of its own server.
    Doc().m_strTavrelXmlHost = "127.0.0.1:" + std::to_string(tavrel.Port());
  }
  // The rows of a posted list, each as its attributes "name=value;" in order.
  static std::vector<std::string> Rows(const std::string& body) {
    CXmlDocument xml;
    EXPECT_TRUE(xml.LoadXML(SimProcess::DecodeBlocksBody(body)));
    std::vector<std::string> rows;
    for (const CXmlNode& row : xml.GetElementsByTagName("z:row")) {
      std::string text;
      // The order of the text is the order of this array, not of the document. An absent attribute
      // is skipped rather than shown as empty, so the expected strings also prove which details a
      // row lacks. Both StudentID and Student_ID are listed because the blocked list uses the
      // first spelling and the added list the second.
      for (const char* name : {"StudentID", "Student_ID", "PhoneNo", "RecID", "Forename", "Surname",
                               "Yr_Reg", "On_Roll", "SchoolId", "Product", "BlockedRestricted"})
        if (row.HasAttribute(name)) text += std::string(name) + "=" + row.Attribute(name) + ";";
      rows.push_back(text);
    }
    return rows;
  }

  LocalDatabase db;
  // The Tavrel host; the simulator's HTTP library refuses form bodies above 8 KB, which
  // these lists pass.
  CannedServer tavrel{kOk};
};

TEST_F(BlockUploadTest, BothListsArePostedWithTheirPupils) {
  CBlockUpload upload(&Doc());
  EXPECT_TRUE(upload.BlockedSent()) << Log();
  EXPECT_TRUE(upload.AddedSent());
  const auto heads = tavrel.Heads();
  const auto bodies = tavrel.Bodies();
  // A fatal check, because the lines below index both entries and would read past the end if a
  // post were absent.
  ASSERT_EQ(2u, bodies.size());
  // A find result of 0 means that the head starts with this request line. The blocked list is
  // posted first, so index 0 is that list and index 1 the added numbers.
  EXPECT_EQ(0u,
            heads[0].find("POST /modwebservice/service1.asmx/AddInterfaceBlocksAdded HTTP/1.1"));
  EXPECT_NE(std::string::npos,
            heads[0].find("Content-Type: application/x-www-form-urlencoded\r\n"));
  EXPECT_EQ(std::string::npos, heads[0].find("Authorization"));
  EXPECT_EQ(0u, bodies[0].find("xmlMsg=%3C"));
  // Form encoding writes a space as a plus sign, so the year "9 B" travels as "9+B", and Rows gets
  // the space back.
  EXPECT_NE(std::string::npos, bodies[0].find("9+B"));
  EXPECT_EQ(std::vector<std::string>({
                "StudentID=P1;PhoneNo=07700900001;RecID=P1;Forename=Amy;Surname=O'Neil;Yr_Reg=9 "
                "B;On_Roll=On "
                "Roll;SchoolId=1234;Product=PV;BlockedRestricted=1;",
                "StudentID=GLOBAL;PhoneNo=01632960000;On_Roll=On "
                "Roll;SchoolId=1234;Product=PV;BlockedRestricted=1;",
            }),
            Rows(bodies[0]));
  // The same pupil on the added list differs in three places: the attribute is Student_ID, the
  // number is the unrestricted one, and BlockedRestricted is 0.
  EXPECT_EQ(std::vector<std::string>(
                {"Student_ID=P1;PhoneNo=07700900002;RecID=P1;Forename=Amy;Surname=O'Neil;Yr_Reg=9 "
                 "B;On_Roll=On Roll;SchoolId=1234;Product=PV;BlockedRestricted=0;"}),
            Rows(bodies[1]));
  const std::string log = Log();
  for (const char* line :
       {"Upload Blocks and Added Numbers", "Upload Blocks", "Get data from database",
        "Post Blocks and Added Numbers", "Test internet function", "Data sent OK",
        "Blocked Numbers sent Ok", "Upload Added Numbers", "Added Numbers sent Ok"})
    EXPECT_NE(std::string::npos, log.find(line)) << line;
}

// Names beyond the code page and the characters XML and forms give a meaning to: a
// service's form decoding and strict XML reader get each name back whole.
TEST_F(BlockUploadTest, EveryNameReachesAStrictReaderWhole) {
  // P1 stays in Temp2 but is on neither list now, so only P2 to P5 are posted as blocked and the
  // added list is empty. The years "8+1" and "9%" would come back changed if the plus or percent
  // sign were sent unescaped. The literal is split before "ez" because a hex escape takes in the
  // hex digits that follow it, and the "e" would be read as part of \xB1.
  ASSERT_TRUE(
      db.Exec("DELETE FROM Restricted; DELETE FROM UnRestricted;"
              "INSERT INTO Temp2 (RecID, Forename, Surname, Yr_Reg) VALUES "
              "('P2', '\xC5\x81ukasz', 'Wi\xC5\x9Bniewski', '7 A'),"
              "('P3', 'Zo\xC3\xAB', 'M\xC3\xBCller', '8+1'),"
              "('P4', '\xCE\x91\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB7\xCF\x82', '\xE7\x8E\x8B', '9%'),"
              "('P5', 'Jo & <Al>', '\"O''N\xC3\xBA\xC3\xB1"
              "ez\"', '10 2');"
              "INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('P2', '1'), ('P3', '2'), "
              "('P4', '3'), ('P5', '4');"));
  CBlockUpload upload(&Doc());
  EXPECT_TRUE(upload.BlockedSent()) << Log();
  const auto heads = tavrel.Heads();
  const auto bodies = tavrel.Bodies();
  ASSERT_EQ(2u, bodies.size());
  // Both bodies are checked, so the empty added list has to be well formed too. An empty string
  // means the strict reader found no error, otherwise its message appears in the failure.
  for (const std::string& body : bodies)
    EXPECT_EQ("", pv::sim::StrictReader::BodyError(body, "application/x-www-form-urlencoded"))
        << body;
  EXPECT_EQ(std::vector<std::string>({
                "StudentID=P2;PhoneNo=1;RecID=P2;Forename=\xC5\x81ukasz;Surname=Wi\xC5\x9Bniewski;"
                "Yr_Reg=7 A;On_Roll=On Roll;SchoolId=1234;Product=PV;BlockedRestricted=1;",
                "StudentID=P3;PhoneNo=2;RecID=P3;Forename=Zo\xC3\xAB;Surname=M\xC3\xBCller;"
                "Yr_Reg=8+1;On_Roll=On Roll;SchoolId=1234;Product=PV;BlockedRestricted=1;",
                "StudentID=P4;PhoneNo=3;RecID=P4;Forename="
                "\xCE\x91\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB7\xCF\x82;"
                "Surname=\xE7\x8E\x8B;Yr_Reg=9%;On_Roll=On Roll;SchoolId=1234;Product=PV;"
                "BlockedRestricted=1;",
                "StudentID=P5;PhoneNo=4;RecID=P5;Forename=Jo & <Al>;Surname=\"O'N\xC3\xBA\xC3\xB1"
                "ez\";"
                "Yr_Reg=10 2;On_Roll=On Roll;SchoolId=1234;Product=PV;BlockedRestricted=1;",
            }),
            Rows(bodies[0]));
  // Nothing but ASCII goes: the same document whether its reader takes UTF-8 or the code
  // page.
  for (char c : SimProcess::DecodeBlocksBody(bodies[0]))
    EXPECT_EQ(0, static_cast<unsigned char>(c) & 0x80) << bodies[0];
}

TEST_F(BlockUploadTest, AFailedListDoesNotStopTheOther) {
  ASSERT_TRUE(db.Exec("DELETE FROM UnRestricted;"));
  // The first post, the blocked list, gets the 500 and the second gets kOk. Exactly two bodies
  // arrive, so the refused list is not posted again.
  CannedServer failing(kServerError);
  failing.ThenAnswer(1, kOk);
  Doc().m_strTavrelXmlHost = "127.0.0.1:" + std::to_string(failing.Port());
  CBlockUpload upload(&Doc());
  EXPECT_FALSE(upload.BlockedSent());
  EXPECT_TRUE(upload.AddedSent());
  const auto bodies = failing.Bodies();
  ASSERT_EQ(2u, bodies.size());
  EXPECT_TRUE(Rows(bodies[1]).empty());  // an empty list still goes with its schema
  EXPECT_NE(std::string::npos, SimProcess::DecodeBlocksBody(bodies[1]).find("s:Schema"));
  const std::string log = Log();
  // The log has to agree with the two results: the failure is recorded, the success line of the
  // blocked list is absent and that of the added list is still written.
  EXPECT_NE(std::string::npos, log.find("Error sending data"));
  EXPECT_EQ(std::string::npos, log.find("Blocked Numbers sent Ok"));
  EXPECT_NE(std::string::npos, log.find("Added Numbers sent Ok"));
}

TEST_F(BlockUploadTest, TheSecureLinkMeansHttpsAndAnUnreadableListIsNotPosted) {
  Doc().m_bSecureLink = 1;  // the stand-in speaks plain HTTP only, so nothing is accepted
  CBlockUpload secure(&Doc());
  EXPECT_FALSE(secure.BlockedSent());
  EXPECT_FALSE(secure.AddedSent());
  EXPECT_NE(std::string::npos, Log().find("A Com error on sending blocks and added numbers: "));
  // A head that started with POST would mean that the list had gone out unencrypted after the
  // secure attempt failed.
  for (const std::string& head : tavrel.Heads())
    EXPECT_NE(0u, head.find("POST")) << "sent in the clear";
  // The count is taken here because the secure attempts may already have left entries on the
  // canned server. The check below then measures only what the second upload adds.
  const size_t before = tavrel.Bodies().size();

  Doc().m_bSecureLink = 0;
  // With its table gone the blocked list cannot be read, so only the added list is posted. That
  // accounts for the one extra body expected below.
  ASSERT_TRUE(db.Exec("DROP TABLE Restricted;"));
  CBlockUpload broken(&Doc());
  EXPECT_FALSE(broken.BlockedSent());
  EXPECT_TRUE(broken.AddedSent());
  EXPECT_EQ(before + 1, tavrel.Bodies().size());
  EXPECT_NE(std::string::npos, Log().find("Com Error on GetData: "));
}

}  // namespace

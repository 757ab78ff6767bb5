/*
 * Checks the small building blocks of the web service calls: choosing a method's path by number,
 * reading a return code, cutting and decoding a reply, checking remote paths and file names, and
 * encoding form text. Apart from the path test, which needs a document for its service address and
 * display mode, these are free or static functions run over tables of input and expected output.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/HttpConnection.h"
#include "server/BlockUpload.h"
#include "server/RemotePath.h"
#include "server/ReplyReader.h"
#include "tests/core/DocFixture.h"

namespace {

TEST(WebMethods, EveryNumberGivesItsPathAndTheReportsSetTheDisplayMode) {
  DocFixture f;
  CParvistoPDoc& doc = f.Doc();
  // The index is the method number, so the order is part of the contract and a name put in the
  // middle would shift those after it. Numbers 0 and 1 share a path and differ only in the display
  // mode they set. Number 43 is a gap that gives an empty path.
  const std::string names[64] = {"GetResp",
                                 "GetResp",
                                 "GetCheckPhoneReport",
                                 "UpdateVersionPh",
                                 "GetVersion2",
                                 "ChangePassword",
                                 "GetSchoolDetails",
                                 "SetSchoolDetails",
                                 "AddCallNewSP",
                                 "CheckCallIDs",
                                 "StopAllCalls",
                                 "GetPersistantReport2",
                                 "StopSingleCall334",
                                 "GetReportDetail",
                                 "GetReportDetail_cp",
                                 "AddCall2New",
                                 "UpdateReports334",
                                 "GetLastUsed",
                                 "UpdateVersionRM",
                                 "UpdateVersion",
                                 "UpdateVersionCMIS",
                                 "GetLastAbsent3803",
                                 "getLastAbsent_cmis3803",
                                 "GetLanguages",
                                 "LogUpload",
                                 "AddToBlockList",
                                 "RemoveFromBlockList",
                                 "ShowBlockList",
                                 "CheckUserPW",
                                 "ChangeUserPW",
                                 "AddUserName",
                                 "ShowAllUsers",
                                 "DeleteUserName",
                                 "EditUserName",
                                 "ResetUserPW",
                                 "CheckUserPermissions",
                                 "UpdatePVVersions",
                                 "UploadMotherTongueData",
                                 "GetMotherTongue",
                                 "QueryNumTraceReport",
                                 "QueryActionLookup",
                                 "QueryTxtFailReport",
                                 "CheckAdminUserPW",
                                 "",
                                 "GetServiceStatus",
                                 "CheckForEmergencyContact",
                                 "AddEmergencyContact",
                                 "GetMessageTemplates",
                                 "CreateMessageTemplate",
                                 "EditMessageTemplate",
                                 "DeleteMessageTemplate",
                                 "SetMessageTemplates",
                                 "GetCallAttempts",
                                 "AddLetterAuditTrail",
                                 "GetUnallocSMS",
                                 "GetItemisedSMSInfo",
                                 "AddSendSMSMsg",
                                 "GetItemisedSMSInfoUnalloc",
                                 "CheckForLongnumber",
                                 "AddSendSMSMsgUnalloc",
                                 "CheckAdminUserPWHash",
                                 "CheckUserPWHash",
                                 "AdvisePVOfWriteBackSetting",
                                 "AddWritebackInfo"};
  for (unsigned n = 0; n < 64; ++n) {
    // No method sets 9, so finding it afterwards proves that the number left the mode alone. It is
    // set again on each pass because the reports overwrite it.
    doc.m_nDisplayMode = 9;
    const std::string path = doc.GetServerURL(n);
    EXPECT_EQ(names[n].empty() ? "" : "/TestService1Setup/Service1.asmx/" + names[n], path) << n;
    int mode = 9;
    if (n == 0 || n == 17) mode = 2;
    if (n == 11) mode = 3;
    if (n == 2 || n == 39 || n == 41) mode = 4;
    EXPECT_EQ(mode, doc.m_nDisplayMode) << n;
  }
  // 64 is the first number past the table and UINT_MAX the largest possible. Both give an empty
  // path and leave the mode as it was.
  for (unsigned n : {64u, UINT_MAX}) {
    doc.m_nDisplayMode = 1;
    EXPECT_EQ("", doc.GetServerURL(n));
    EXPECT_EQ(1, doc.m_nDisplayMode);
  }
  // The address and the name are joined with nothing between them: "/svc" gives "/svcGetResp".
  // WsUrl must therefore end in a slash itself.
  doc.WsUrl = "";
  EXPECT_EQ("AddWritebackInfo", doc.GetServerURL(63));
  doc.WsUrl = "/svc";
  EXPECT_EQ("/svcGetResp", doc.GetServerURL(1));
}

TEST(ReplyReading, ReplyCodes) {
  struct Case {
    std::string reply;
    bool ok;
    int code;
  };
  // The code is looked for near the end of the reply, between the last element's marks. In the
  // second case the final ten characters are "ode></xml>", which hold no number, so 17 is not
  // found. A sign is allowed; letters among the digits, an empty element and a number too large
  // for an int are refused.
  const Case cases[] = {
      {"<?xml version=\"1.0\"?><int>0</int>", true, 0},
      {"<xml><RetCode>17</RetCode></xml>", false, 0},  // the code is not in the last 10 characters
      {"<a>12</a>", true, 12},
      {"<a>-3</a>", true, -3},
      {"<a>1x2</a>", false, 0},
      {"<a></a>", false, 0},
      {"no marks", false, 0},
      {"", false, 0},
      {"<a>99999999999</a>", false, 0},
  };
  for (const Case& c : cases) {
    // Starting from 7 shows that a refused reply sets the code to 0 and does not leave the
    // caller's old value in place. A caller has to look at the result to tell this 0 from a real
    // one.
    int code = 7;
    EXPECT_EQ(c.ok, ReadReplyCode(c.reply, &code)) << c.reply;
    EXPECT_EQ(c.code, code) << c.reply;
  }
}

TEST(ReplyReading, TheReplyEndsAtTheFirstXmlEndWhateverItsPieces) {
  HttpResult reply;
  // The text kept is 1990 + 3 + 6 = 1999 bytes long and stops at the first end mark; the second
  // one and the words around it are dropped.
  reply.body = std::string(1990, 'a') + "<x></xml>tail</xml>more";  // straddles a 1999-byte piece
  EXPECT_EQ(std::string(1990, 'a') + "<x></xml>", ReadPostReply(reply));
  // With no end mark at all the whole body is returned, however long it is.
  reply.body = std::string(3000, 'b');
  EXPECT_EQ(reply.body, ReadPostReply(reply));
  // One at the very start is not the end; one right after it is; an "x" elsewhere is
  // passed over.
  struct Case {
    const char* body;
    const char* text;
  } cases[] = {
      {"</xml><xml>x<x/>txt</x></xml>tail", "</xml><xml>x<x/>txt</x></xml>"},
      {" </xml>tail", " </xml>"},
      {"x</xml", "x</xml"},
      {"<xml>xx</xm</xml>", "<xml>xx</xm</xml>"},
  };
  for (const Case& c : cases) {
    reply.body = c.body;
    EXPECT_EQ(c.text, ReadPostReply(reply)) << c.body;
  }
  // The single byte E9 is turned into the two bytes C3 A9, as the declaration names windows-1252.
  // The declaration itself is passed on unchanged, so it no longer describes the encoding of the
  // returned text.
  reply.body = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><xml>\xE9</xml>";
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"windows-1252\"?><xml>\xC3\xA9</xml>",
            ReadPostReply(reply));
  // With utf-8 as the charset the same two bytes must come through untouched; decoding them a
  // second time would garble the letter.
  reply.contentType = "text/xml; charset=utf-8";
  reply.body = "<xml>\xC3\xA9</xml>";
  EXPECT_EQ("<xml>\xC3\xA9</xml>", ReadPostReply(reply));
}

TEST(RemotePaths, OnlyPlainPathsAreJoinedToAHost) {
  struct Case {
    const char* remote;
    const char* object;  // nullptr: refused
  };
  // An accepted path gets forward slashes and one leading slash, loses a single leading parent
  // step and has its spaces encoded. So "..\msgs\1234.wav" becomes "/msgs/1234.wav". Refused are
  // further parent steps, a scheme, a double slash that would name another host, a drive letter,
  // percent signs, a query and an empty path. Refusing the percent sign matters because "%2e%2e"
  // would be decoded to a parent step later on.
  const Case cases[] = {
      {"..\\msgs\\1234.wav", "/msgs/1234.wav"},
      {"testmessage.wav", "/testmessage.wav"},
      {"/PVUpdate4.doc", "/PVUpdate4.doc"},
      {"msgs/my file.wav", "/msgs/my%20file.wav"},
      {"..\\..\\etc\\passwd", nullptr},
      {"msgs/../../x.wav", nullptr},
      {"http://evil.example/x.wav", nullptr},
      {"//evil.example/x.wav", nullptr},
      {"C:\\Windows\\x.wav", nullptr},
      {"msgs/%2e%2e/x.wav", nullptr},
      {"msgs/x.wav?y", nullptr},
      {"", nullptr},
      {"..", nullptr},
  };
  for (const Case& c : cases) {
    std::string object;
    EXPECT_EQ(c.object != nullptr, NormaliseRemotePath(c.remote, &object)) << c.remote;
    if (c.object) {
      EXPECT_EQ(c.object, object) << c.remote;
    }
  }
  // This check takes a bare name only: separators, a drive colon, the parent name and an empty
  // string all fail.
  EXPECT_TRUE(IsSafeFileName("PVUpdate4.exe"));
  for (const char* bad : {"", "..", "a/b", "a\\b", "C:x"}) EXPECT_FALSE(IsSafeFileName(bad)) << bad;
  // Here drive and folders are allowed, and whole segments are compared. The two dots inside
  // "x..wav" belong to a name and pass, while ".." between separators does not.
  EXPECT_FALSE(HasNoParentSegment("C:\\Audio\\..\\x.wav"));
  EXPECT_TRUE(HasNoParentSegment("C:\\Audio\\x..wav"));
}

// The standard form encoding that the request's Content-Type names.
TEST(BlockUploadEncoding, LettersAndDigitsStayEverythingElseIsPercentEncoded) {
  struct Case {
    std::string text, encoded;
  };
  // Encoding goes byte by byte, so E9 becomes %E9 whatever character set it came from. A space and
  // the five control characters tab to carriage return all become a plus, which means line breaks
  // arrive as spaces. A real plus must therefore be sent as %2B. A character reference gets no
  // special treatment: its ampersand, hash and semicolon are encoded like any others.
  const Case cases[] = {
      {"O'Neil 9B", "O%27Neil+9B"},
      {"<+%\xE9 \t\n\v\f\r", "%3C%2B%25%E9++++++"},
      {"a&b=c;d(perc)", "a%26b%3Dc%3Bd%28perc%29"},
      {"&#321;ukasz", "%26%23321%3Bukasz"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.encoded, CBlockUpload::URLEncode(c.text)) << c.text;
}

}  // namespace

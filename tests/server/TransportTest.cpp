#include <chrono>

#include "platform/HttpConnection.h"
#include "server/MyInternetSession.h"
#include "server/XmlHttpRequest.h"
#include "testing/TestCerts.h"
#include "tests/core/ClosingFrame.h"
#include "tests/server/CannedServer.h"
#include "tests/server/ServerFixture.h"

namespace {

const char kMethod[] = "GetServiceStatus";
constexpr unsigned kMethodNumber = 44;

class TransportTest : public ServerFixture {
 protected:
  // Sends through the transport that XMLMode picks; the reply text, "" on failure.
  std::string Send(int xmlMode, const std::string& body, int flag = 0) {
    const std::string path = Doc().GetServerURL(kMethodNumber);
    if (xmlMode == 0) return Doc().PostXMLData(path, body, "POST", flag);
    CXmlHttpRequest request = Doc().PostXMLDataMSXML(path, body, "POST", flag);
    return request.status == 200 ? request.responseText : std::string();
  }
};

TEST_F(TransportTest, BothTransportsPostTheFormAndReadTheReply) {
  SimProcess::Options options;
  options.user = "school";
  options.password = "s3cret&pw";
  SimProcess& s = StartSim(options);
  Doc().BaseUrl = "wrong.invalid";  // the second transport never looks at it
  struct Case {
    int mode;
    const char* reply;
    const char* expected;
  };
  const Case cases[] = {
      {0, "<?xml version=\"1.0\"?>\r\n<xml><Status>5</Status></xml>junk after",
       "<?xml version=\"1.0\"?>\r\n<xml><Status>5</Status></xml>"},
      {0, "", "OK!"},
      {0, "</xml> at the start is kept", "</xml> at the start is kept"},
      {1, "<?xml version=\"1.0\"?>\r\n<xml><Status>5</Status></xml>junk after",
       "<?xml version=\"1.0\"?>\r\n<xml><Status>5</Status></xml>junk after"},
      {1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + ": " + c.reply);
    if (c.mode == 0) Doc().BaseUrl = s.HostPort();
    if (c.mode == 1) Doc().BaseUrl = "wrong.invalid";
    ASSERT_TRUE(s.SetReply(kMethod, c.reply));
    ASSERT_TRUE(s.ClearRequests());
    EXPECT_EQ(c.expected, Send(c.mode, "SchoolID=1234&Note=50%25+off"));
    auto requests = s.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(kMethod, requests[0].method);
    EXPECT_EQ("SchoolID=1234&Note=50%25+off", requests[0].body);
    EXPECT_EQ("school", requests[0].authUser);
    EXPECT_EQ(0u, requests[0].contentType.find("application/x-www-form-urlencoded"));
    Doc().DeleteInternetSession();
  }
}

TEST_F(TransportTest, EveryReplyOf401GetsFourSendsOnTheFirstTransportAndOneOnTheSecond) {
  SimProcess& s = StartSim();
  ASSERT_TRUE(s.SetFailure("status", 401));
  EXPECT_EQ("", Send(0, "SchoolID=1234&Password=hidden", 1));
  EXPECT_EQ(4u, s.Requests().size());
  std::string log = Log();
  EXPECT_EQ(
      3,
      Count(log,
            "Http error : 401 in: /TestService1Setup/Service1.asmx/GetServiceStatus, request: "));
  EXPECT_EQ(1, Count(log, "Http error : 401 in: /GetServiceStatus, \nrequest:  \nerror: "));
  EXPECT_EQ(1, ProblemDialogs());
  EXPECT_EQ(std::string::npos, log.find("hidden"));

  ASSERT_TRUE(s.ClearRequests());
  EXPECT_EQ("", Send(1, "SchoolID=1234&Password=hidden", 1));
  EXPECT_EQ(1u, s.Requests().size());
  EXPECT_EQ(2, ProblemDialogs());
  // Without the flag the failure is only logged.
  EXPECT_EQ("", Send(1, "SchoolID=1234", 0));
  EXPECT_EQ(2, ProblemDialogs());
  EXPECT_EQ(std::string::npos, Log().find("hidden"));
}

TEST_F(TransportTest, FailedExchangesGiveTheFailureResultAndALogLineNamingTheMethod) {
  SimProcess& s = StartSim();
  const int usualTimeout = Doc().Timeout;
  struct Case {
    const char* name;
    const char* mode;
    int ms;
    std::string logPart;
  };
  const Case cases[] = {
      {"dropped connection", "close", 0, "http error:"},
      {"slow server", "slow", 30000, "http error:12002"},
      {"server error", "status", 0, "Http error : 500 in: /GetServiceStatus"},
  };
  for (int mode : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      ASSERT_TRUE(s.SetFailure(c.mode, 500, c.ms));
      // Only the slow server is met with a one-second time-out; the others get the usual one,
      // so that a busy machine cannot turn their failure into a time-out.
      Doc().Timeout = c.ms > 0 ? 1 : usualTimeout;
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ("", Send(mode, "SchoolID=1234"));
      // Far below the slow server's stall: the one-second time-out ended the wait.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
      const std::string log = Log();
      const size_t at = log.rfind(c.logPart);
      ASSERT_NE(std::string::npos, at) << log;
      EXPECT_NE(std::string::npos, log.find("GetServiceStatus", at));
      Doc().DeleteInternetSession();
    }
  }
}

TEST_F(TransportTest, TheFirstTransportLetsMessagesThroughAndStopsWhenTheProgramCloses) {
  SimProcess& s = StartSim();
  ASSERT_TRUE(s.SetFailure("slow", 500, 60000));
  ClosingFrame frame(1);  // the wait lets messages through about once a second
  Doc().SetMainFrame(&frame);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ("", Send(0, "SchoolID=1234"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_GE(frame.pumps, 2);
  EXPECT_NE(std::string::npos, Log().find("http error:12017 ERROR_INTERNET_OPERATION_CANCELLED"));
  Doc().SetMainFrame(nullptr);
}

TEST_F(TransportTest, ACertificateThatDoesNotVerifyIsRefused) {
  SimProcess& s = StartSim();
  setenv("PV_CA_FILE", pv::testing::kOtherCert, 1);
  EXPECT_EQ("", Send(0, "SchoolID=1234"));
  EXPECT_EQ("", Send(1, "SchoolID=1234"));
  EXPECT_EQ(2, Count(Log(), "http error:12045"));
  for (const auto& r : s.Requests()) EXPECT_NE(kMethod, r.method);
}

TEST_F(TransportTest, AHostThatDoesNotAnswer) {
  CannedServer closed("");  // accepts and closes without a word
  Doc().BaseUrl = "127.0.0.1:" + std::to_string(closed.Port());
  Doc().m_bSecureLink = 0;
  EXPECT_EQ("", Send(0, "SchoolID=1234"));
  Doc().DeleteInternetSession();
  Doc().BaseUrl = "127.0.0.1:1";
  EXPECT_EQ("", Send(0, "SchoolID=1234"));
  EXPECT_NE(std::string::npos, Log().find("http error:12029 ERROR_INTERNET_CANNOT_CONNECT"));
}

TEST_F(TransportTest, TheFirstTransportGoesThroughTheNamedProxyWithItsLogIn) {
  const std::string body = "<xml><Status>1</Status></xml>";
  CannedServer proxy("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\n\r\n" + body);
  CParvistoPDoc& doc = Doc();
  doc.BaseUrl = "service.example:8080";
  doc.ProxyType = 2;
  doc.ProxyAddress = "127.0.0.1";
  doc.ProxyPort = std::to_string(proxy.Port());
  doc.ProxyAddress_sec = "127.0.0.1";
  doc.ProxyPort_sec = "1";  // the HTTPS pair is used only on a secure link
  doc.ProxyUN = "proxyuser";
  doc.ProxyPW = "proxypw";
  doc.m_bSecureLink = 0;
  EXPECT_EQ(body, Send(0, "SchoolID=1234"));
  auto heads = proxy.Heads();
  ASSERT_EQ(1u, heads.size());
  EXPECT_EQ(
      0u,
      heads[0].find(
          "POST http://service.example:8080/TestService1Setup/Service1.asmx/GetServiceStatus "));
  EXPECT_NE(std::string::npos,
            heads[0].find("Proxy-Authorization: Basic cHJveHl1c2VyOnByb3h5cHc="));
  doc.DeleteInternetSession();

  // On a secure link the tunnel is asked of the HTTPS pair.
  doc.m_bSecureLink = 1;
  doc.ProxyPort_sec = std::to_string(proxy.Port());
  doc.ProxyPort = "1";
  EXPECT_EQ("", Send(0, "SchoolID=1234"));
  heads = proxy.Heads();
  ASSERT_EQ(2u, heads.size());
  EXPECT_EQ(0u, heads[1].find("CONNECT service.example:8080 "));
  doc.DeleteInternetSession();

  // Without a proxy address the system's settings apply even with the HTTPS pair filled.
  doc.ProxyAddress.clear();
  doc.CreateInternetSession(doc.BaseUrl, "", "", 0);
  EXPECT_EQ(HttpProxyMode::System, doc.GetInternetSession()->ProxyMode());
}

TEST_F(TransportTest, StatusTextsReachTheLogOnlyWhenTheRequestAsksForIt) {
  SimProcess& s = StartSim();
  ASSERT_TRUE(s.SetReply(kMethod, "<xml/>"));
  Send(0, "SchoolID=1234", 0);
  EXPECT_EQ(std::string::npos, Log().find("Sending request"));
  Doc().DeleteInternetSession();
  for (int i = 0; i < 4; ++i) Send(0, "SchoolID=1234", 1);
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("Sending request"));
  EXPECT_NE(std::string::npos, log.find("Request complete"));
  // At most the first two "Response received" of a session are logged.
  EXPECT_EQ(2, Count(log, "Response received"));
  EXPECT_EQ("Request complete", Doc().GetInternetSession()->StatusTextNow());
}

TEST_F(TransportTest, AReplyLongerThanTheLimitFails) {
  SimProcess& s = StartSim();
  ASSERT_TRUE(s.SetReply(kMethod, std::string(5000, 'x')));
  HttpSettings settings;
  settings.maxReplyBytes = 1000;
  HttpConnection connection(s.HostPort(), true, 0, settings);
  HttpResult result =
      connection.Post(Doc().WsUrl + kMethod, "SchoolID=1", "application/x-www-form-urlencoded");
  EXPECT_FALSE(result.Ok());
  EXPECT_NE(std::string::npos, result.errorText.find("longer than 1000"));
}

TEST_F(TransportTest, ConnectionTest) {
  SimProcess::Options options;
  options.plainHttp = true;
  options.rootDir = f.Prog("web");
  std::filesystem::create_directories(options.rootDir);
  SimProcess& s = StartSim(options);
  CParvistoPDoc& doc = Doc();
  doc.m_strWebHost = "web.example";

  EXPECT_EQ(0, doc.TestInternetConnection());
  EXPECT_NE(std::string::npos, Log().find("Connection OK"));
  // The session stays for the caller; a second test makes no probe.
  ASSERT_TRUE(s.ClearRequests());
  EXPECT_EQ(1, doc.TestInternetConnection());
  EXPECT_TRUE(s.Requests().empty());
  doc.DeleteInternetSession();

  ASSERT_TRUE(s.SetFailure("status", 503));
  EXPECT_EQ(1, doc.TestInternetConnection());
  EXPECT_EQ(2u, s.Requests().size());
  EXPECT_NE(std::string::npos, Log().find("The following server response was received: 503"));
  doc.DeleteInternetSession();
  ASSERT_TRUE(s.ClearFailure());

  std::ofstream(options.rootDir + "/index.html")
      << "<html>Access denied by the school filter</html>";
  EXPECT_EQ(0, doc.TestInternetConnection());
  EXPECT_NE(std::string::npos, Log().find("Logon Dlg"));
  ASSERT_EQ(1u, opener.Targets().size());
  EXPECT_EQ("http://web.example//SWSLogin.htm", opener.Targets()[0]);
  doc.DeleteInternetSession();

  doc.ProxyType = 2;
  doc.ProxyAddress_sec = "proxy";
  doc.ProxyPort_sec = "8";
  EXPECT_EQ(1, doc.TestInternetConnection());
}

TEST(InternetSessionTexts, StatusAndErrorTexts) {
  struct Case {
    int status;
    const char* text;  // nullptr: ignored
  };
  const Case statuses[] = {{10, "Resolving name host"},
                           {21, "Connected to socket address"},
                           {40, nullptr},
                           {70, nullptr},
                           {320, "Response received(320)"},
                           {999, "Unknown status: 999"}};
  for (const Case& c : statuses) {
    bool ignored = false;
    const std::string text = CMyInternetSession::StatusText(c.status, "host", &ignored);
    EXPECT_EQ(c.text == nullptr, ignored) << c.status;
    if (c.text) {
      EXPECT_EQ(c.text, text);
    }
  }
  EXPECT_EQ(" ERROR_INTERNET_TIMEOUT\nThe request has timed out.",
            CMyInternetSession::GetInternetErrorText(12002));
  EXPECT_EQ(" ERROR_INTERNET_EXTENDED_ERROR", CMyInternetSession::GetInternetErrorText(12003));
  EXPECT_EQ(
      " ERROR_INTERNET_CONNECTION_ABORTED\nThe connection with the server has been terminated.",
      CMyInternetSession::GetInternetErrorText(12030));
  for (int other : {12034, 12100, 500})
    EXPECT_EQ(" ", CMyInternetSession::GetInternetErrorText(other));
}

}  // namespace

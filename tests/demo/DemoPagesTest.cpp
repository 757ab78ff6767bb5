// The pages the program opens, with the demo's own settings of its hosts: each is answered
// by the service simulator, over https where the program asks https, with a page of content.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <string>
#include <vector>

#include "config/BrowserDialog.h"
#include "config/TestNetPage.h"
#include "core/MainFrameModel.h"
#include "platform/Opener.h"
#include "reports/UnallocatedSMSDlg.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/core/DocFixture.h"

namespace {

using pv::testing::SimProcess;

struct Answer {
  long status = 0;
  std::string body;
};

// A GET through libcurl that trusts the simulator's certificate, as the program's own
// transport does (PV_CA_FILE), and checks it as always.
Answer Get(const std::string& url) {
  Answer answer;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, SimProcess::CaFile().c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION,
                   +[](char* data, size_t size, size_t n, void* out) {
                     static_cast<std::string*>(out)->append(data, size * n);
                     return size * n;
                   });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  if (curl_easy_perform(curl) == CURLE_OK)
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_easy_cleanup(curl);
  return answer;
}

TEST(DemoPages, EveryPageTheProgramOpensIsTheSimulators) {
  SimProcess::Options options;
  options.alsoPlainPort = true;
  options.plainOnServicePort = true;
  SimProcess sim(options);
  ASSERT_TRUE(sim.Start());

  // The demo school's settings, its hosts set by the demo's own script.
  DocFixture f;
  f.WriteProg("PVLocalSettings.INI", "[SETTINGS]\r\nSchID=42\r\nDataFilePath=S:\\Data\r\n");
  const std::string central = "Data/Parvisto/PVCentralSettings42.INI";
  f.WriteDriveS(central, "[SETTINGS]\r\nSchName=Demo School\r\nHelpHost=www.example.org\r\n");
  const std::string script = std::string(PV_SOURCE_DIR) + "/testing/demo/demo-hosts.sh";
  ASSERT_EQ(0, std::system(("sh '" + script + "' '" + f.DriveS(central) + "' " +
                            std::to_string(sim.Port()))
                               .c_str()));
  CParvistoPDoc& doc = f.Doc();
  doc.ReadLocalSettings();
  ASSERT_EQ(1, doc.ReadCentralSettings());
  doc.m_strSchID = "42";
  doc.m_strSessionHash = "session";

  // The addresses, as the program makes them.
  pv::CRecordingOpener opener;
  doc.SetOpener(&opener);
  doc.OnHelpTopics();
  doc.OnOnlineKnowledgebase();
  doc.OnSearchPhoneNumber();
  std::vector<std::string> pages = opener.Targets();
  CBrowserDialog news;
  news.m_pDoc = &doc;
  news.m_strThisVersion = news.m_strLatestVersion = "4.104";
  news.ShowNewsPage();
  pages.push_back(news.m_strPage);
  CTestNetPage test;
  test.SetDocument(&doc);
  for (const char* entry : CTestNetPage::kTestPages) pages.push_back(test.TestPageAddress(entry));
  CUnallolcatedSMSDlg texts;
  texts.Init(&doc, 0);
  pages.push_back(texts.HelpURL());
  pages.push_back(ScreenSharingJoinPage(doc));
  ASSERT_EQ(9u, pages.size());

  const std::string host = "127.0.0.1:" + std::to_string(sim.Port());
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    const size_t at = page.find("://");
    ASSERT_NE(std::string::npos, at);
    EXPECT_EQ(0u, page.compare(at + 3, host.size() + 1, host + "/"));
    const Answer answer = Get(page);
    EXPECT_EQ(200, answer.status);
    EXPECT_NE(std::string::npos, answer.body.find("<h1>")) << answer.body;
    // Help addresses get a page of help.
    if (page.find("/help/") != std::string::npos || page == doc.m_strUserGuideURL) {
      EXPECT_NE(std::string::npos, answer.body.find("Send/Receive")) << answer.body;
      // Its last words are a sentence, not the address asked for on a line of its own.
      for (const char* bare : {"<p>/", "<small>/", "<p><small>/"})
        EXPECT_EQ(std::string::npos, answer.body.find(bare)) << answer.body;
    }
  }

  // The Help menu's remote-assistance download: a placeholder of the simulator's own.
  const std::string download = RemoteSupportDownloadPage(doc);
  EXPECT_EQ(0u, download.find("https://" + host + "/")) << download;
  const Answer program = Get(download);
  EXPECT_EQ(200, program.status) << download;
  EXPECT_NE(std::string::npos, program.body.find("runs nothing")) << program.body;

  // The Progresso REST service, whatever the school's MIS, and the downloads' host.
  EXPECT_EQ(0u, doc.V2ProgressoURL.find("https://" + host + "/"));
  EXPECT_NE(0, Get(doc.V2ProgressoURL + "/learners").status);
  EXPECT_EQ(host, doc.m_strWebHost);
  EXPECT_EQ(200, Get("http://" + doc.m_strWebHost + "/").status);
}

}  // namespace

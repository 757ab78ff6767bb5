// The school's record: reading the service's reply into the form, the message sent back,
// and what reaches the settings.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/ConfigureSheet.h"
#include "config/SchoolDetails.h"
#include "platform/XmlDocument.h"
#include "tests/config/SetupFixture.h"

namespace {

// Wraps the records in the root element of a reply. The caller supplies the SchoolDetails elements
// itself, so one reply can carry several.
std::string Reply(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><ArrayOfSchoolDetails>" + inner +
         "</ArrayOfSchoolDetails>";
}

// areaLength says how many leading digits go to the area code: 01234567890 splits into 01234 and
// 567890 with 5, into 0123 and 4567890 with 4, and stays whole with 0, which also empties the area
// code. eveStart is a position in the list of times: 18:00 is 1, and -1 means nothing is selected.
TEST(SchoolDetailsReply, TelephoneAndEveningTimes) {
  struct Case {
    const char* name;
    std::string reply;
    size_t areaLength;
    bool window;
    std::string area, phone;
    int eveStart;
  } cases[] = {
      {"area code setting 01234",
       "<SchoolDetails><s_telephone>01234567890</s_telephone></SchoolDetails>", 5, false, "01234",
       "567890", -1},
      {"page without area code setting",
       "<SchoolDetails><s_telephone>01234567890</s_telephone></SchoolDetails>", 4, false, "0123",
       "4567890", -1},
      {"dialog without area code setting",
       "<SchoolDetails><s_telephone>01234567890</s_telephone></SchoolDetails>", 0, false, "",
       "01234567890", -1},
      {"empty number keeps the area code", "<SchoolDetails><s_telephone/></SchoolDetails>", 4,
       false, "kept", "", -1},
      {"18:00 with its zone on a window",
       "<SchoolDetails><evestarttime>1900-01-01T18:00:00.0000000-00:00</evestarttime>"
       "</SchoolDetails>",
       4, true, "kept", "", 1},
      {"times are not selected without a window",
       "<SchoolDetails><evestarttime>1900-01-01T18:00:00</evestarttime></SchoolDetails>", 4, false,
       "kept", "", -1},
      {"another time selects nothing",
       "<SchoolDetails><evestarttime>1900-01-01T16:30:00</evestarttime></SchoolDetails>", 4, true,
       "kept", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSchoolDlg form;
    // The seeded value tells an area code that was left alone from one that was overwritten with
    // an empty string.
    form.m_strAreaCode = "kept";
    form.m_bHasWindow = c.window;
    ASSERT_TRUE(form.ReadReply(Reply(c.reply), c.areaLength));
    EXPECT_EQ(c.area, form.m_strAreaCode);
    EXPECT_EQ(c.phone, form.m_strPhone);
    EXPECT_EQ(c.eveStart, form.m_nEveStart);
  }
}

// A later record replaces just the fields it carries: the name becomes "Second", while time zone 3
// and country code 353 survive from the first. "3x" is read as 3, and School_Name is not taken for
// school_name because element names are case-sensitive.
TEST(SchoolDetailsReply, LaterRecordsOverwriteAndThePasswordIsDropped) {
  CSchoolPage form;
  ASSERT_TRUE(
      form.ReadReply(Reply("<SchoolDetails><school_name>First</school_name><pass>secret1</pass>"
                           "<timezone>3x</timezone><countrycode>353</countrycode></SchoolDetails>"
                           "<SchoolDetails><school_name>Second</school_name><stateid>76</stateid>"
                           "<School_Name>ignored</School_Name></SchoolDetails>"),
                     4));
  EXPECT_EQ("Second", form.m_strSchoolName);
  EXPECT_EQ(3, form.m_nTimezone);
  EXPECT_EQ(353, form.m_nCountryCode);
  EXPECT_EQ(76, form.m_nStateID);
  // XML that is cut off makes ReadReply return false, and the number fields can still be read as
  // 0.
  CSchoolDlg broken;
  EXPECT_FALSE(broken.ReadReply("<SchoolDetails><school_name>cut", 4));
  EXPECT_EQ(0, broken.m_nTimezone);
}

// Gives the document a school number, as number and as text, and the area code 01632. The page
// test relies on that code to see the telephone number in two parts, 01632 and 960000.
class SchoolDetailsTest : public SetupFixture {
 public:
  void SetUp() override {
    SetupFixture::SetUp();
    Doc().SchID = 42;
    Doc().m_strSchID = "42";
    Doc().SchSTD = "01632";
  }
  // The elements of the last message sent, as name=value.
  std::vector<std::string> SentElements() {
    const auto sent = Requests("SetSchoolDetails");
    if (sent.empty()) return {};
    // The body is a form field, name=value. The name is cut off first and the rest decoded after
    // that; without any "=", npos + 1 wraps to 0 and the whole body is decoded.
    const std::string body = sent.back().body;
    const std::string xml = SimProcess::FormDecode(body.substr(body.find('=') + 1));
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(0u, xml.rfind("<?xml version='1.0' encoding='UTF-8'?>", 0)) << xml;
    CXmlDocument document;
    EXPECT_TRUE(document.LoadXML(xml)) << xml;
    EXPECT_EQ("f:SchoolDetails", document.DocumentElement().Name());
    std::vector<std::string> out;
    for (const CXmlNode& child : document.DocumentElement().Child("SchoolDetails").Children())
      out.push_back(child.Name() + "=" + child.Text());
    return out;
  }
};

// A bad e-mail address is reported but does not stop the save: it is sent and stored as empty. "&"
// turns into "and" in the address but stays in the position. The two telephone parts are joined
// again, and list positions 1 and 2 go back as 18:00 and 20:00.
TEST_F(SchoolDetailsTest, ThePageLoadsSendsEighteenElementsAndStoresTheSettings) {
  CSchoolPage page;
  page.SetDocument(&Doc());
  // Must be set before OnInitDialog, since evening times are selected while the reply is read and
  // only when there is a window.
  page.m_bHasWindow = true;
  page.OnInitDialog();
  ASSERT_TRUE(page.m_bLoaded);
  EXPECT_EQ("Demo Primary School", page.m_strSchoolName);
  EXPECT_EQ("01632", page.m_strAreaCode);
  EXPECT_EQ("960000", page.m_strPhone);
  EXPECT_EQ(1, page.m_nEveStart);
  EXPECT_EQ(2, page.m_nEveStop);
  page.m_strEmail = "office-at-school.example";  // no "@"
  page.m_strAddress1 = "1 Church & School Lane";
  page.m_strPosition = "Head & Deputy";
  page.OnOK();
  EXPECT_TRUE(WasShown(kSchoolEmailInvalid));
  const std::vector<std::string> expected = {
      "SchoolID=42",
      "Position=Head & Deputy",
      "ContactTitle=Mrs",
      "SchName=Demo Primary School",
      "IVR_school_name=Demo Primary School",
      "SchEmail=",
      "SchPhone=01632960000",
      "ContactFirstName=Pat",
      "ContactLastName=Head",
      "Address1=1 Church and School Lane",
      "Address2=",
      "Address3=Testtown",
      "County=",
      "PostCode=AB1 2CD",
      "SchoolPhone=01632960000",
      "SchoolFax=",
      "evestarttime=1900-01-01T18:00:00",
      "evestoptime=1900-01-01T20:00:00",
  };
  // Comparing whole vectors also fixes the order and the number of elements, not just their
  // values.
  EXPECT_EQ(expected, SentElements());
  EXPECT_EQ("", Doc().SchEmail);
  EXPECT_EQ("01632960000", Doc().SchPhone);
  EXPECT_EQ("Demo Primary School", Doc().SchName);
  EXPECT_TRUE(Logged("School data amended ok"));
  EXPECT_FALSE(Logged("secret"));
}

// In the Configure sheet the school's record is read when its page is first shown and
// sent on OK; a sheet that never showed the page sends nothing.
TEST_F(SchoolDetailsTest, TheSheetSendsTheSchoolPageOnlyOnceItWasShown) {
  {
    CMyPropertySheet2 sheet;
    sheet.SetPageDocument(&Doc());
    sheet.SetActivePage(CMyPropertySheet2::kPassword);
    sheet.OnOK();
    EXPECT_TRUE(Requests("SetSchoolDetails").empty());
  }
  CMyPropertySheet2 sheet;
  sheet.SetPageDocument(&Doc());
  sheet.SetActivePage(CMyPropertySheet2::kSchool);
  // Making the page active is enough to load it. The test stops here on failure, because the
  // values read and changed below need a loaded record.
  ASSERT_TRUE(sheet.SchoolModel().m_bLoaded);
  EXPECT_EQ("Demo Primary School", sheet.SchoolModel().m_strSchoolName);
  EXPECT_EQ(1, sheet.SchoolModel().m_nEveStart);
  sheet.SchoolModel().m_strPosition = "Deputy Head";
  sheet.OnOK();
  // The first sheet sent nothing, so the single request must come from this one.
  ASSERT_EQ(1u, Requests("SetSchoolDetails").size());
  const std::vector<std::string> sent = SentElements();
  EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), "Position=Deputy Head"));
}

TEST_F(SchoolDetailsTest, FailuresOfTheService) {
  // Loading: an empty reply and a reply that is not XML leave nothing to send.
  for (const char* mode : {"status", "badxml"}) {
    SCOPED_TRACE(mode);
    // The failure is tied to one service method and stays until ClearFailure, so each pass has to
    // remove it before the next one sets its own.
    ASSERT_TRUE(sim.SetFailure(mode, 500, 0, "GetSchoolDetails"));
    CSchoolPage page;
    page.SetDocument(&Doc());
    page.OnInitDialog();
    EXPECT_FALSE(page.m_bLoaded);
    EXPECT_TRUE(WasShown("Unable to retrieve school details - please try again"));
    // With m_bLoaded false, OK must send nothing; otherwise the blank form would replace the
    // school's record.
    page.OnOK();
    EXPECT_TRUE(Requests("SetSchoolDetails").empty());
    ASSERT_TRUE(sim.ClearFailure());
  }
  // Sending: an empty reply is reported; the settings are stored all the same.
  CSchoolPage page;
  page.SetDocument(&Doc());
  page.OnInitDialog();
  ASSERT_TRUE(page.m_bLoaded);
  page.m_strSchoolName = "Renamed School";
  // Only the sending call fails. The page has been loaded normally before, which OK needs in order
  // to send at all.
  ASSERT_TRUE(sim.SetFailure("status", 500, 0, "SetSchoolDetails"));
  page.OnOK();
  EXPECT_TRUE(WasShown("Unable to update school details - please try again"));
  EXPECT_FALSE(Logged("School data amended ok"));
  EXPECT_EQ("Renamed School", Doc().SchName);
}

// GetSchoolDetails returns 1 here although no name came back, so callers cannot take the return
// value as proof that the school exists; the empty name shows it.
TEST_F(SchoolDetailsTest, TheLoaderOfAnUnknownSchoolFindsNoName) {
  Doc().SchID = 77;
  CSchoolDlg loader(nullptr);
  EXPECT_EQ(1, loader.GetSchoolDetails(&Doc()));
  EXPECT_EQ("", loader.m_strSchoolName);
  EXPECT_EQ(0, loader.m_nCountryCode);
}

}  // namespace

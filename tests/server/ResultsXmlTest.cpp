/*
 * Checks how results are exchanged with the service as text: request bodies built from a Request,
 * call records read from XML, and the joining of result texts. The record tests wrap child
 * elements with Call, parse them with Read and compare fields of the returned record, so a case
 * needs only its XML and the expected value. Most checks run from tables, with a trace naming the
 * failing case. Each test builds its own input, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "platform/XmlDocument.h"
#include "server/ResultsXml.h"

namespace {

// Reads the first record of `xml` (method 1) into a reset record.
CallResultRecord Read(const std::string& xml, TwoStringRecord* last = nullptr) {
  CXmlDocument doc;
  EXPECT_TRUE(doc.LoadXML(xml)) << xml;
  CallResultRecord record;
  // Filled in before the read, so the "date_in time" case shows ReadRecord replacing a value that
  // is already there.
  record.ResponseTime = "-";
  TwoStringRecord pair;
  auto records = doc.GetElementsByTagName("Call");
  EXPECT_FALSE(records.empty());
  // EXPECT_FALSE lets the function go on, and an ASSERT cannot be used where a value is returned,
  // so this test keeps records[0] from being read on an empty list. Without `last`, the date and
  // time pair goes into a local one and is dropped.
  if (!records.empty()) results::ReadRecord(records[0], record, last ? *last : pair);
  return record;
}

// The children go in as raw markup, without escaping. A case must therefore pass well-formed XML,
// or the LoadXML check in Read fails.
std::string Call(const std::string& children) { return "<xml><Call>" + children + "</Call></xml>"; }

TEST(ResultsXmlTest, RequestBodiesByMethod) {
  results::Request r;
  r.from = 1781697600;  // 17 June 2026 13:00 in London
  // Exactly one day on. Both moments lie in the early afternoon in London, far from midnight, so
  // the dates come out as 17 and 18 June.
  r.to = r.from + 86400;
  r.school = 1234;
  // The space, & and + in these two values must be escaped: in a form body a bare & would start a
  // new field and a bare + would be read as a space.
  r.group = "Year 7 & 8";
  r.param = "a+b";
  r.number = 3;
  struct Case {
    int method;
    const char* body;
  };
  // Methods 0 and 1 give the same body, and 2 and 11 add the number as nNum. Method 17 has
  // parameter names of its own and no dates. Methods 39 and 41 leave out group and param and send
  // a fixed action instead, 11 and 4.
  const Case cases[] = {
      {1, "ID=1234&start=2026-06-17&end=2026-06-18&group=Year%207%20%26%208&param=a%2Bb"},
      {0, "ID=1234&start=2026-06-17&end=2026-06-18&group=Year%207%20%26%208&param=a%2Bb"},
      {2, "ID=1234&start=2026-06-17&end=2026-06-18&group=Year%207%20%26%208&param=a%2Bb&nNum=3"},
      {11, "ID=1234&start=2026-06-17&end=2026-06-18&group=Year%207%20%26%208&param=a%2Bb&nNum=3"},
      {17, "nSchoolID=1234&sGroup=Year%207%20%26%208&sParam=a%2Bb"},
      {39, "ID=1234&start=2026-06-17&end=2026-06-18&action=11"},
      {41, "ID=1234&start=2026-06-17&end=2026-06-18&action=4"},
  };
  for (const Case& c : cases) {
    // Only the method changes between cases, so each difference in the bodies comes from it alone.
    r.method = c.method;
    EXPECT_EQ(c.body, results::BuildRequestBody(r)) << c.method;
  }
  // The element that holds one record depends on the method too, so a reply has to be searched
  // with the name for the method that was sent.
  EXPECT_STREQ("IVR", results::RecordElement(39));
  EXPECT_STREQ("IVR", results::RecordElement(41));
  EXPECT_STREQ("Call", results::RecordElement(17));
}

TEST(ResultsXmlTest, ElementTable) {
  // One record carries many elements at once, so a value stored in the wrong field shows up. Some
  // values are deliberately awkward: numbers with letters around them, a bracket in a mobile
  // number and a date that cannot be read.
  const CallResultRecord r = Read(Call(
      "<call_ID>812</call_ID><student_ID>A17</student_ID><action1>3</action1>"
      "<action2>7</action2><msgpath>..\\msgs\\812</msgpath><reason>late pm</reason>"
      "<first_name>Ann</first_name><last_name>Ash</last_name><class_ID>7B</class_ID>"
      "<year_ID>7</year_ID><reg_ID>B</reg_ID><title1>Mrs</title1>"
      "<parent_firstname>Jo</parent_firstname><parent_lastname>Ash</parent_lastname>"
      "<title2>Mr</title2><parent2_firstname>Al</parent2_firstname>"
      "<parent2_lastname>Ash</parent2_lastname><st_telephone1>0111</st_telephone1>"
      "<st_telephone5>0555</st_telephone5><st_email>a@b.c</st_email><sent_it>2</sent_it>"
      "<txt_sent>1</txt_sent><activity>4</activity><last_no>0777</last_no><House>Red</House>"
      "<strStudentID>S1</strStudentID><language_id>12abc</language_id><mobile_no>(4477</mobile_no>"
      "<delivered>yes</delivered><tries>x3</tries><marks>N</marks>"
      "<date_expected>no date given</date_expected><txt_date_in>junk</txt_date_in>"));
  EXPECT_EQ("812", r.CallID);
  EXPECT_EQ("A17", r.StudentID);
  EXPECT_EQ("3", r.Action1);
  EXPECT_EQ("7", r.Action2);
  EXPECT_EQ("..\\msgs\\812", r.MsgPath);
  EXPECT_EQ("LATE PM", r.Session);
  EXPECT_EQ("Ann", r.FirstName);
  EXPECT_EQ("Ash", r.LastName);
  EXPECT_EQ("7B", r.ClassID);
  EXPECT_EQ("7", r.YearID);
  EXPECT_EQ("B", r.RegID);
  EXPECT_EQ("Mrs", r.Title1);
  EXPECT_EQ("Jo", r.ParentFirstName);
  EXPECT_EQ("Mr", r.Title2);
  EXPECT_EQ("Al", r.Parent2FirstName);
  // The elements count from 1 and the array from 0: st_telephone5 lands in Telephone[4].
  EXPECT_EQ("0111", r.Telephone[0]);
  EXPECT_EQ("0555", r.Telephone[4]);
  EXPECT_EQ("a@b.c", r.Email);
  EXPECT_EQ("2", r.SentIt);
  EXPECT_EQ("1", r.TxtSent);
  EXPECT_EQ("4", r.RunTime);
  EXPECT_EQ("0777", r.LastNo);
  EXPECT_EQ("Red", r.House);
  EXPECT_EQ("S1", r.StrStudentID);
  // Leading digits are enough for a number: "12abc" gives 12, while "x3" in tries below starts
  // with a letter and gives 0.
  EXPECT_EQ(12, r.LanguageID);
  EXPECT_EQ("(4477", r.MobileNo);
  EXPECT_EQ("yes", r.Delivered);
  EXPECT_EQ(0, r.Tries);
  EXPECT_EQ("N", r.Marks);
  // A text starting with a small "no date" is replaced by this fixed wording; "No date" with a
  // capital stays as sent, as the next test shows.
  EXPECT_EQ("No date provided", r.DateExpected);
}

TEST(ResultsXmlTest, SingleElementRules) {
  struct Case {
    const char* name;
    std::string children;
    // A pointer to member lets one table check different fields. It fits string fields only, so
    // the numbers Tries and LanguageID are checked in other tests.
    std::string CallResultRecord::*field;
    const char* value;
  };
  const std::string sixty(60, 'x');
  // Several rules depend on element order. "Ill [back Monday]" splits into "Ill ", with its space,
  // and a Reply of "[back Monday]"; later replies are appended as <one>, but a reply read before
  // the reason is overwritten. A date_out at midnight counts as having no time, so txt_time2 may
  // still fill CallTime, whereas a timed date_out is kept.
  const Case cases[] = {
      {"empty call_ID", "<call_ID/>", &CallResultRecord::CallID, "0"},
      {"no call_ID", "<first_name>A</first_name>", &CallResultRecord::CallID, ""},
      {"other letter case ignored", "<Call_ID>5</Call_ID>", &CallResultRecord::CallID, ""},
      {"repeated: the later wins", "<call_ID>5</call_ID><call_ID>6</call_ID>",
       &CallResultRecord::CallID, "6"},
      {"comment and text between", "<!-- x -->text<call_ID>5</call_ID>", &CallResultRecord::CallID,
       "5"},
      {"pre", "<reason>pre</reason>", &CallResultRecord::Session, "AM"},
      {"post", "<reason>post</reason>", &CallResultRecord::Session, "PM"},
      {"late am", "<reason>late am</reason>", &CallResultRecord::Session, "LATE AM"},
      {"late", "<reason>late</reason>", &CallResultRecord::Session, "LATE"},
      {"capitals unchanged", "<reason>PRE</reason>", &CallResultRecord::Session, "PRE"},
      {"No date with a capital", "<date_expected>No date</date_expected>",
       &CallResultRecord::DateExpected, "No date"},
      {"main reason before bracket", "<main_reason>Ill [back Monday]</main_reason>",
       &CallResultRecord::MainReason, "Ill "},
      {"bracket part as text", "<main_reason>Ill [back Monday]</main_reason>",
       &CallResultRecord::Reply, "[back Monday]"},
      {"leading bracket is the reason", "<main_reason>[x]</main_reason>",
       &CallResultRecord::MainReason, "[x]"},
      {"leading bracket leaves the text", "<main_reason>[x]</main_reason>",
       &CallResultRecord::Reply, ""},
      {"cut to 50", "<main_reason>" + sixty + "</main_reason>", &CallResultRecord::MainReason,
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
      {"replies accumulate after the reason",
       "<main_reason>Ill [b]</main_reason><reply>one</reply><reply>two</reply><reply/>",
       &CallResultRecord::Reply, "[b]<one><two>"},
      {"reason replaces an earlier reply", "<reply>one</reply><main_reason>Ill [b]</main_reason>",
       &CallResultRecord::Reply, "[b]"},
      {"date_out at midnight", "<date_out>2026-12-17T00:00:00</date_out>",
       &CallResultRecord::CallTime, "-"},
      {"txt_time2 after a midnight date_out",
       "<date_out>2026-12-17T00:00:00</date_out><txt_time2>2026-12-17T09:10:11</txt_time2>",
       &CallResultRecord::CallTime, "09:10:11"},
      {"txt_time2 after a timed date_out",
       "<date_out>2026-12-17T08:00:00</date_out><txt_time2>2026-12-17T09:10:11</txt_time2>",
       &CallResultRecord::CallTime, "08:00:00"},
      {"txt_time2 alone", "<txt_time2>2026-12-17T09:10:11</txt_time2>", &CallResultRecord::CallTime,
       "09:10:11"},
      {"date_out without T", "<date_out>2026-12-17 08:00:00</date_out>",
       &CallResultRecord::CallTime, "-"},
      {"date_in time", "<date_in>2026-03-05T08:02:10</date_in>", &CallResultRecord::ResponseTime,
       "08:02:10"},
      {"date_in date", "<date_in>2026-03-05T08:02:10</date_in>", &CallResultRecord::ResponseDate,
       "05/03/2026"},
      {"run_time then activity", "<run_time>1</run_time><activity>2</activity>",
       &CallResultRecord::RunTime, "2"},
      {"mobile_no then lastmobile", "<mobile_no>1</mobile_no><lastmobile>2</lastmobile>",
       &CallResultRecord::MobileNo, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CallResultRecord r = Read(Call(c.children));
    EXPECT_EQ(c.value, r.*c.field);
  }
}

TEST(ResultsXmlTest, DateTimesSetTheLastDateAndTime) {
  TwoStringRecord last;
  // Both elements write to the same pair and the later one wins: date_in leaves 05/03/2026 first,
  // then time2 replaces it.
  Read(Call("<date_in>2026-03-05T08:02:10</date_in><time2>2026-12-16T10:00:00</time2>"), &last);
  EXPECT_EQ("16/12/2026", last.One);
  EXPECT_EQ("10:00:00", last.Two);
  const CallResultRecord r = Read(Call("<tries>17 times</tries><language_id>-3</language_id>"));
  EXPECT_EQ(17, r.Tries);
  EXPECT_EQ(0, r.LanguageID);
  // A 10 KB text is read whole; the writers cut it to their columns.
  const std::string big(10240, 'y');
  EXPECT_EQ("<" + big + ">", Read(Call("<reply>" + big + "</reply>")).Reply);
}

TEST(ResultsXmlTest, TextJoin) {
  struct Case {
    const char* name;
    std::string stored, text, mobile;
    bool same;
    std::string joined;
  };
  const std::string long300(300, 'z');
  // For the same call, the stored text loses everything up to its closing bracket, then a space
  // and the new text follow: "[Ill] <a>(077)" becomes " <a>(077) <b>(077)". The bracket at the
  // very start of "]ab" does not count, and neither does one followed by an opening bracket, as in
  // "a]b[c". With 300 stored characters the cut to 255 leaves nothing of the new text.
  const Case cases[] = {
      {"first record of a call", "old text", "<hi>", "(077)", false, "<hi>((077))"},
      {"no mobile, no number part", "old", "<hi>", "", false, "<hi>"},
      {"no text, no number part", "old", "", "077", false, ""},
      {"same call joins after the bracket part", "[Ill] <a>(077)", "<b>", "077", true,
       " <a>(077) <b>(077)"},
      {"same call, stored text of one character", "x", "<b>", "", true, "<b>"},
      {"closing bracket without opening", "ab] c", "<b>", "", true, " c <b>"},
      {"opening bracket after the closing one", "a]b[c", "<b>", "", true, "a]b[c <b>"},
      {"no closing bracket after the first character", "]ab", "<b>", "", true, "]ab <b>"},
      {"joined text cut to 255", long300, "<b>", "", true, long300.substr(0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.joined, results::JoinResultText(c.stored, c.text, c.mobile, c.same));
  }
}

}  // namespace

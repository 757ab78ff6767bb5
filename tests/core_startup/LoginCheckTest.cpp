/*
 * Checks the parts of the log-in that need neither a service nor a dialog: the request bodies, the
 * reading of a reply into an action, and the ordering of version numbers. Replies are plain
 * strings, mostly built by two small helpers, and go through ReadLoginReply with the kind of check
 * and a user name. One table holds replies that give a verdict and a second those that give none;
 * each row's action is compared field by field.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/LoginCheck.h"
#include "core/VersionNumber.h"
#include "platform/Prompter.h"

namespace {

// A code reply as the service writes it.
std::string Code(const std::string& value) {
  // The value goes in unescaped, so a row can also put markup inside the root, as the "element
  // inside" case does with <b>.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         "<r xmlns=\"urn:parvisto-service:reply:code-value-of-the-request\">" +
         value + "</r>";
}

// Like Code, but with a root name of the caller's choice and another namespace, to show that the
// verdict depends on neither. The value is again unescaped, which lets a row pass a CDATA section.
std::string Tempuri(const std::string& element, const std::string& value) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<" + element +
         " xmlns=\"http://tempuri.org/\">" + value + "</" + element + ">";
}

TEST(CoreLogin, RequestBodiesEncodeTheirValues) {
  // Values made of letters and digits alone pass through the encoding unchanged.
  EXPECT_EQ(UserLoginBody("1234", "jsmith", "secret"), "SchoolID=1234&UserName=jsmith&Pass=secret");
  // A password cannot add keys of its own; the administrator password goes in lower case.
  EXPECT_EQ(UserLoginBody("1234", "j smith", "a&Pass=b+c%"),
            "SchoolID=1234&UserName=j%20smith&Pass=a%26Pass%3Db%2Bc%25");
  // Lower-casing comes before the encoding: SeCrEt&X=1 becomes secret&x=1 and then secret%26x%3D1,
  // with the hex digit of %3D still a capital. The user password above keeps its case.
  EXPECT_EQ(AdminLoginBody("1234", "SeCrEt&X=1"), "SchoolID=1234&Pass=secret%26x%3D1");
}

TEST(CoreLogin, RepliesByTable) {
  // A long text without blanks inside is taken as the session hash, while a short one is read as a
  // code. Blanks around the token are dropped and must not show up in the hash.
  const std::string token = "s00000001abcdef0123456789";
  struct Case {
    const char* name;
    std::string reply;
    // The same text can mean different things to the two checks: code 0 locks a user out with a
    // message, but for the administrator it is a refusal with no message and no log line.
    LoginCheckKind kind;
    LoginVerdict verdict;
    // The number at the start of the text, so "4x" gives 4. An accepted token reports 0, as does
    // an empty text in the administrator check, so the code alone doesn't tell success from
    // refusal; the verdict does.
    int code;
    std::string log;
    std::string message;
    std::string caption;
    // Codes 98, 99 and 150 force a password change, and 150 does so without a message or log line.
    // Only the user check locks out, here on 7 and 0.
    bool forced, locks;
    // Stays the last member, so that rows which expect the common token can leave it out of their
    // initializer.
    std::string hash = "";  // of an accepted reply: the token above unless given
  } cases[] = {
      {"token", Code(token), LoginCheckKind::User, LoginVerdict::Accepted, 0, "Login OK for jsmith",
       "", "", false, false},
      {"token with blanks around", Code("\r\n  " + token + " \n"), LoginCheckKind::Admin,
       LoginVerdict::Accepted, 0, "Login OK for jsmith", "", "", false, false},
      {"wrong password", Code("3"), LoginCheckKind::User, LoginVerdict::WrongPassword, 3,
       "Invalid password for jsmith tries: 3", "Invalid password\nPlease check and try again",
       "User Log in", false, false},
      {"unknown user", Code("10"), LoginCheckKind::User, LoginVerdict::InvalidUser, 10,
       "Invalid username/password for jsmith",
       "Invalid username/password\nPlease check and try again", "User Log in", false, false},
      {"expired", Code("98"), LoginCheckKind::User, LoginVerdict::Expired, 98,
       "Password expired for jsmith", "Your password has expired, please change now", "User Log in",
       true, false},
      {"change now", Code("99"), LoginCheckKind::User, LoginVerdict::ChangeNow, 99,
       "Password ok, but needs to be changed now for jsmith",
       "You have successfully logged in, but your password needs to be changed", "User Log in",
       true, false},
      {"change required", Code("150"), LoginCheckKind::User, LoginVerdict::ChangeRequired, 150, "",
       "", "", true, false},
      {"locked", Code("7"), LoginCheckKind::User, LoginVerdict::Locked, 7, "User locked jsmith",
       "User name jsmith locked\n\nPlease refer to admin user to unblock", "Password Change", false,
       true},
      {"user zero is locked", Code("0"), LoginCheckKind::User, LoginVerdict::Locked, 0,
       "User locked jsmith", "User name jsmith locked\n\nPlease refer to admin user to unblock",
       "Password Change", false, true},
      {"admin zero refuses quietly", Code("0"), LoginCheckKind::Admin, LoginVerdict::Refused, 0, "",
       "", "", false, false},
      {"leading digits", Code("4x"), LoginCheckKind::User, LoginVerdict::WrongPassword, 4,
       "Invalid password for jsmith tries: 4", "Invalid password\nPlease check and try again",
       "User Log in", false, false},
      // The service's own forms: any element and namespace whose root holds text alone.
      {"tempuri string", Tempuri("string", token), LoginCheckKind::User, LoginVerdict::Accepted, 0,
       "Login OK for jsmith", "", "", false, false},
      {"tempuri int", Tempuri("int", "4"), LoginCheckKind::User, LoginVerdict::WrongPassword, 4,
       "Invalid password for jsmith tries: 4", "Invalid password\nPlease check and try again",
       "User Log in", false, false},
      {"tempuri string code", Tempuri("string", "10"), LoginCheckKind::Admin,
       LoginVerdict::InvalidUser, 10, "Invalid username/password for jsmith",
       "Invalid username/password\nPlease check and try again", "User Log in", false, false},
      {"prefixed namespace", "<a:Result xmlns:a=\"urn:elsewhere\">" + token + "</a:Result>",
       LoginCheckKind::Admin, LoginVerdict::Accepted, 0, "Login OK for jsmith", "", "", false,
       false},
      {"bare element, trailing line end", "<string>99</string>\r\n", LoginCheckKind::User,
       LoginVerdict::ChangeNow, 99, "Password ok, but needs to be changed now for jsmith",
       "You have successfully logged in, but your password needs to be changed", "User Log in",
       true, false},
      {"empty text is code 0", "<string></string>", LoginCheckKind::Admin, LoginVerdict::Refused, 0,
       "", "", "", false, false},
      // The text is the element's, whatever stands after it or however it is written.
      {"empty element is code 0", "<string xmlns=\"http://tempuri.org/\" />", LoginCheckKind::Admin,
       LoginVerdict::Refused, 0, "", "", "", false, false},
      {"comment after the token", Tempuri("string", token) + "<!-- served by node 3 -->",
       LoginCheckKind::User, LoginVerdict::Accepted, 0, "Login OK for jsmith", "", "", false,
       false},
      {"token in CDATA", Tempuri("string", "<![CDATA[" + token + "]]>"), LoginCheckKind::Admin,
       LoginVerdict::Accepted, 0, "Login OK for jsmith", "", "", false, false},
      {"code, comment and line ends after", Tempuri("int", "3") + "\r\n<!-- 3 -->\r\n",
       LoginCheckKind::User, LoginVerdict::WrongPassword, 3, "Invalid password for jsmith tries: 3",
       "Invalid password\nPlease check and try again", "User Log in", false, false},
      {"token longer than fifty characters", Tempuri("string", std::string(45, 'a')),
       LoginCheckKind::Admin, LoginVerdict::Accepted, 0, "Login OK for jsmith", "", "", false,
       false, std::string(45, 'a')},
  };
  // Replies that hold no code say nothing of the password, for either check: they are said
  // as unreadable and logged with what was wrong, never with the reply itself, and nobody
  // is locked out or logged in.
  struct Unread {
    const char* name;
    std::string reply;
    LoginCheckKind kind;
    // The phrase expected in the brackets of the log line, before the reply's size: an empty reply
    // is logged with "(not XML, 0 bytes)".
    const char* reason;
  } unread[] = {
      // Two answers are no answer: XML has one document element.
      {"two elements", "<string>" + token + "</string><string>1</string>", LoginCheckKind::Admin,
       "not XML"},
      {"html page", "<html><body><p>Service temporarily unavailable</p></body></html>",
       LoginCheckKind::Admin, "a web page"},
      {"html page, user", "<html><title>Runtime Error in the application</title></html>",
       LoginCheckKind::User, "a web page"},
      {"html root of text", "<HTML>" + token + "</HTML>", LoginCheckKind::Admin, "a web page"},
      {"xhtml root", "<h:html xmlns:h=\"http://www.w3.org/1999/xhtml\">" + token + "</h:html>",
       LoginCheckKind::Admin, "a web page"},
      {"html doctype", "<!DOCTYPE html>\n<title>" + token + "</title>", LoginCheckKind::User,
       "a web page"},
      {"empty", "", LoginCheckKind::Admin, "not XML"},
      {"not well-formed", Code(token) + "<r>", LoginCheckKind::User, "not XML"},
      {"element inside", Code("<b>" + token + "</b>"), LoginCheckKind::Admin, "not a code reply"},
      {"long text with blanks", Code("Object reference not set"), LoginCheckKind::User,
       "no code in it"},
      {"OK! of an empty body", "OK!", LoginCheckKind::Admin, "not XML"},
      // On the user check a text without a leading digit locks nobody out.
      {"empty element, user check", "<string xmlns=\"http://tempuri.org/\"/>",
       LoginCheckKind::User, "no code in it"},
      {"bare empty element, user check", "<string/>", LoginCheckKind::User, "no code in it"},
      {"word, user check", Code("locked"), LoginCheckKind::User, "no code in it"},
  };
  for (const Case& c : cases) {
    // Every row passes jsmith, for the administrator check too, which is why each expected log
    // line that isn't empty names that user.
    const LoginReplyAction a = ReadLoginReply(c.reply, c.kind, "jsmith");
    EXPECT_EQ(a.verdict, c.verdict) << c.name;
    EXPECT_EQ(a.code, c.code) << c.name;
    EXPECT_EQ(a.logLine, c.log) << c.name;
    EXPECT_EQ(a.message, c.message) << c.name;
    EXPECT_EQ(a.caption, c.caption) << c.name;
    EXPECT_EQ(a.forcedChange, c.forced) << c.name;
    EXPECT_EQ(a.locksOut, c.locks) << c.name;
    // Any verdict but Accepted must leave the hash empty, even when a password change is forced
    // after a correct password (code 99). An accepted row expects its own hash if it has one, else
    // the common token.
    EXPECT_EQ(a.sessionHash, c.verdict != LoginVerdict::Accepted ? ""
                             : c.hash.empty()                    ? token
                                                                 : c.hash)
        << c.name;
  }
  for (const Unread& c : unread) {
    const LoginReplyAction a = ReadLoginReply(c.reply, c.kind, "jsmith");
    EXPECT_EQ(a.verdict, LoginVerdict::Unreadable) << c.name;
    // The whole line is compared, not just a part, so that no piece of the reply can slip into the
    // log. The size is that of the raw reply in bytes.
    EXPECT_EQ(a.logLine, "Log in of jsmith: the reply of the Parvisto service could not be read (" +
                             std::string(c.reason) + ", " + std::to_string(c.reply.size()) +
                             " bytes) - the password was not checked")
        << c.name;
    // Only the opening and one later phrase of the message are fixed here; the wording between and
    // after them may change without failing this test.
    EXPECT_EQ(a.message.rfind("The Parvisto service's answer to this log-in could not be read", 0),
              0u)
        << c.name;
    EXPECT_NE(a.message.find("Nothing has been changed"), std::string::npos) << c.name;
    EXPECT_EQ(a.style, unsigned(MB_OK | MB_ICONWARNING)) << c.name;
    EXPECT_FALSE(a.forcedChange) << c.name;
    EXPECT_FALSE(a.locksOut) << c.name;
    EXPECT_EQ(a.sessionHash, "") << c.name;
  }
  // A reply served as an HTML page is an error page, whatever it holds.
  EXPECT_EQ(ReadLoginReply(Tempuri("string", token), LoginCheckKind::Admin, "admin",
                           "text/html; charset=utf-8")
                .verdict,
            LoginVerdict::Unreadable);
  EXPECT_EQ(ReadLoginReply(Tempuri("string", token), LoginCheckKind::Admin, "admin",
                           "text/xml; charset=utf-8")
                .verdict,
            LoginVerdict::Accepted);
  // The tables leave out the box style of readable replies, so one of each is checked here: a
  // wrong password warns, while an expired one only informs.
  EXPECT_EQ(ReadLoginReply(Code("3"), LoginCheckKind::User, "x").style,
            unsigned(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(ReadLoginReply(Code("98"), LoginCheckKind::User, "x").style,
            unsigned(MB_OK | MB_ICONINFORMATION));
}

// Parts are compared as whole numbers from left to right. As text "10.0" would sort before
// "4.104", and as a decimal 4.2 would be the larger, yet 10 beats 4 and 2 is less than 104.
// Missing parts count as zero, so 4.104.0 equals 4.104 and 4 is below it. Text without digits
// ranks below 4.104, and the letters around 4.110 are ignored. The twenty-digit part doesn't fit
// 64 bits and must still come out larger rather than wrap round.
TEST(CoreLogin, VersionsCompareByTheirNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"10.0", "4.104", 1},
      {"4.2", "4.104", -1},
      {"4.105", "4.104", 1},
      {"4.104", "4.104", 0},
      {"4.104.0", "4.104", 0},
      {"4.104.1", "4.104", 1},
      {"04.0104", "4.104", 0},
      {"", "4.104", -1},
      {"unknown", "4.104", -1},
      {"5", "4.104", 1},
      {"4", "4.104", -1},
      {"v4.110 beta", "4.104", 1},
      {"99999999999999999999.1", "4.104", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
    // Swapping the arguments must negate the result exactly, so the function has to return -1, 0
    // or 1 and not just a value of the right sign.
    EXPECT_EQ(CompareVersions(c.b, c.a), -c.result) << c.b << " vs " << c.a;
  }
}

}  // namespace

// Plain records through which the MIS readers, the server downloads and the call list
// hand data to each other. Every text starts empty and every integer at 0.
#pragma once

#include <array>
#include <string>

// The contacts of the pupil being processed, slots filled by kind of number.
struct PupilContactRecord {
  std::string Unused;  // nothing fills or reads it
  std::string ContactTitle;
  std::string ContactFirstName;
  std::string ContactLastName;
  std::string ContactTitle2;
  std::string ContactFirstName2;
  std::string ContactLastName2;
  std::string DayPhone;  // phone 1
  std::string Phone4;
  std::string Phone5;
  std::string Phone2;
  std::string Phone3;
  std::string Email1;  // first contact's e-mail address
  std::string Email2;  // second contact's e-mail address
  std::string Relationship1;
  std::string Relationship2;
  std::string Phone1Desc;
  std::string Phone2Desc;
  std::string Phone3Desc;
  std::string Phone4Desc;
  std::string Phone5Desc;
  std::string EmailDesc;
  std::string Email;  // the address to be used
};

// One parent contact of a Progresso or SEEMIS source before it goes into SEEMISParent.
struct ParentContactRecord {
  std::string Email;
  std::string ContactID;
  std::string Title;
  std::string Surname;
  std::string Forename;
  std::string Mobile;
  std::string Phone;
  std::string Relationship;
  std::string DefaultScriptID;
};

struct TwoStringRecord {
  std::string One;
  std::string Two;
};

struct ThreeStringRecord {
  std::string One;
  std::string Two;
  std::string Three;
};

struct SevenStringRecord {
  std::string s[7];
};

struct AttendanceCodeEntry {
  std::string Code;  // the table ends at the first empty Code
  std::string Name;
  int Value1 = 0;
  int Value2 = 0;
  std::string Text1;
  std::string CatMapValue;
  std::string Def;
  std::string DType;
  std::string Expl;
};

// One rule of DetailRewrite.INI: rules of kind "2" act on CurrentDay, the others on Temp2.
struct DetailRewriteRule {
  std::string Kind;
  std::string Column;
  std::string RecID;  // the pupil the rule is for
  std::string From;
  std::string To;
};

// One "Call" record of the service's result XML.
struct CallResultRecord {
  std::string CallID;                     // call_ID
  std::string StudentID;                  // student_ID
  std::string Action1;                    // action1
  std::string Action2;                    // action2
  std::string MsgPath;                    // msgpath
  std::string CallTime = "-";             // time of date_out or txt_time2
  std::string Session;                    // reason, mapped
  std::string ResponseDate = "-";         // date of date_in
  std::string MainReason;                 // main_reason
  std::string DateExpected;               // date_expected
  std::string FirstName;                  // first_name
  std::string LastName;                   // last_name
  std::string ClassID;                    // class_ID
  std::string YearID;                     // year_ID
  std::string RegID;                      // reg_ID
  std::string Title1;                     // title1
  std::string ParentFirstName;            // parent_firstname
  std::string ParentLastName;             // parent_lastname
  std::string Title2;                     // title2
  std::string Parent2FirstName;           // parent2_firstname
  std::string Parent2LastName;            // parent2_lastname
  std::string Telephone[5];               // st_telephone1..5
  std::string Email;                      // st_email
  std::string SentIt;                     // sent_it
  std::string TxtSent = "0";              // txt_sent
  std::string Reply;                      // reply
  std::string RunTime;                    // run_time, activity
  int RequestValue[5] = {0, 0, 0, 0, 0};  // copied in from the request
  std::string LastNo;                     // last_no
  std::string ResponseTime;               // time of date_in
  std::string House;                      // House
  std::string StrStudentID;               // strStudentID
  int LanguageID = 0;                     // language_id
  std::string MobileNo;                   // lastmobile, mobile_no
  std::string Delivered;                  // delivered
  int Tries = 0;                          // tries
  std::string Marks;                      // marks
};

struct LanguageEntry {
  int LanguageID = 0;
  std::string Description;
  int Unused = 0;
  std::string FirstLanguageCode;
};

struct CNumberedText {
  int Number = 0;
  std::string Text;
};

struct EmergencyContact {
  std::string Mobile;
  std::string Email;
  std::string LastAmended;
};

constexpr int kAttendanceCodeCapacity = 200;
constexpr int kDetailRewriteCapacity = 50;
constexpr int kLessonMappingCapacity = 50;
constexpr int kLanguageCapacity = 100;
constexpr int kContactGroupCapacity = 10;
constexpr int kSimsPhoneCapacity = 5;

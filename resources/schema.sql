-- The empty local database: every table and column that the program reads or writes.
-- Setup builds a new PV_DATA_P file from it, and the start-up checks then find every
-- probe answered. Run it statement by statement: each statement ends with a semicolon
-- at the end of a line, and no comment contains one.
--
-- Types follow the shared Access file that the program was designed on:
--   text columns are TEXT COLLATE NOCASE, since Jet compares text without regard to case
--   and the program relies on it. Jet widths are given as comments only.
--   Long and Integer columns are INTEGER. Yes/No columns are INTEGER NOT NULL DEFAULT 0,
--   because Jet never leaves a Yes/No empty and stores TRUE as -1 (test them with <> 0).
--   Dates that the program writes as "%d/%m/%Y" text stay TEXT. The stored day of the
--   Date table is a DATETIME holding "%Y-%m-%d".
--   Access primary keys are NOT NULL and unique. Where the key is a Long that the
--   program supplies, the column is declared INT so that it does not turn into an
--   automatic row number.

-- Today's call list. The 54 columns after DOSRecID are the ones the call-list table
-- object binds, in its order. DOSRecID is the row's local number, which the call upload
-- sends and the service returns as ClientRecID.
CREATE TABLE CurrentDay (
  DOSRecID INTEGER PRIMARY KEY AUTOINCREMENT,
  CallID INTEGER,
  ContactFirstName TEXT COLLATE NOCASE,   -- 50
  ContactLastName TEXT COLLATE NOCASE,    -- 50
  ContactTitle TEXT COLLATE NOCASE,       -- 20
  DayPhone TEXT COLLATE NOCASE,           -- 20
  Forename TEXT COLLATE NOCASE,           -- 50
  Marks TEXT COLLATE NOCASE,              -- 20
  RecID TEXT COLLATE NOCASE,              -- 50
  Relationship1 TEXT COLLATE NOCASE,      -- 50
  SchoolID INTEGER,
  Session TEXT COLLATE NOCASE,            -- 20
  Status TEXT COLLATE NOCASE,             -- 50
  Surname TEXT COLLATE NOCASE,            -- 50
  TempTableID INTEGER,
  TimeAdded TEXT COLLATE NOCASE,          -- 20
  Yr_Reg TEXT COLLATE NOCASE,             -- 50
  Response1 TEXT COLLATE NOCASE,          -- 50
  Response2 TEXT COLLATE NOCASE,          -- 50
  DateExpected TEXT COLLATE NOCASE,       -- 50
  Phone2 TEXT COLLATE NOCASE,             -- 20
  Phone3 TEXT COLLATE NOCASE,             -- 20
  Phone4 TEXT COLLATE NOCASE,             -- 20
  Phone5 TEXT COLLATE NOCASE,             -- 20
  ContactFirstName2 TEXT COLLATE NOCASE,  -- 50
  ContactLastName2 TEXT COLLATE NOCASE,   -- 50
  ContactTitle2 TEXT COLLATE NOCASE,      -- 20
  Email TEXT COLLATE NOCASE,              -- 75
  Block1 INTEGER,
  Block2 INTEGER,
  Block3 INTEGER,
  Block4 INTEGER,
  Block5 INTEGER,
  MsgPath TEXT COLLATE NOCASE,            -- 120
  TextMessage TEXT COLLATE NOCASE,        -- 255, read into 350
  Yr TEXT COLLATE NOCASE,                 -- 25
  Reg TEXT COLLATE NOCASE,                -- 25
  TimeResponse TEXT COLLATE NOCASE,       -- 20
  LastNo TEXT COLLATE NOCASE,             -- 20
  Relationship2 TEXT COLLATE NOCASE,      -- 50
  ParRecID TEXT COLLATE NOCASE,           -- 50
  House TEXT COLLATE NOCASE,              -- 50
  LastAbsent TEXT COLLATE NOCASE,         -- 25
  Language INTEGER,
  MotherTongue TEXT COLLATE NOCASE,       -- 50
  TextReplyNo TEXT COLLATE NOCASE,        -- 20
  Block6 INTEGER,
  Phone1Desc TEXT COLLATE NOCASE,         -- 50
  Phone2Desc TEXT COLLATE NOCASE,         -- 50
  Phone3Desc TEXT COLLATE NOCASE,         -- 50
  Phone4Desc TEXT COLLATE NOCASE,         -- 50
  Phone5Desc TEXT COLLATE NOCASE,         -- 50
  MonitorGroup INTEGER,
  EmailDesc TEXT COLLATE NOCASE,          -- 50
  MinsLate INTEGER
);

-- A pupil's rows are found by RecID, within one school where several share the file.
CREATE INDEX idxCurrentDayRecID ON CurrentDay (RecID, SchoolID);
-- A reply's results are applied by call id, and the upload takes the rows not sent yet
-- (call id 0) a batch at a time.
CREATE INDEX idxCurrentDayCallID ON CurrentDay (CallID, SchoolID);
-- One row per pupil and session in the day's list, whichever workstation adds it.
CREATE UNIQUE INDEX idxCurrentDayPupilSession ON CurrentDay (SchoolID, RecID, Session);

-- Earlier call results, one row per pupil (the Last Day Used report). The first 42
-- columns are the ones its table object binds. The last four are written only by the
-- insert of a report record, which names the same columns as the ReportWizard insert.
CREATE TABLE PreviousDay (
  CallID INTEGER,
  ContactFirstName TEXT COLLATE NOCASE,   -- 50
  ContactLastName TEXT COLLATE NOCASE,    -- 50
  ContactTitle TEXT COLLATE NOCASE,       -- 50
  DayPhone TEXT COLLATE NOCASE,           -- 50
  Forename TEXT COLLATE NOCASE,           -- 50
  Marks TEXT COLLATE NOCASE,              -- 50
  RecID TEXT COLLATE NOCASE,              -- 50
  Relationship TEXT COLLATE NOCASE,       -- 50
  SchoolID INTEGER,
  Session TEXT COLLATE NOCASE,            -- 50
  Status TEXT COLLATE NOCASE,             -- 50
  Surname TEXT COLLATE NOCASE,            -- 50
  TempTableID INTEGER,
  TimeAdded TEXT COLLATE NOCASE,          -- 50
  Yr_Reg TEXT COLLATE NOCASE,             -- 50
  Response1 TEXT COLLATE NOCASE,          -- 50
  Response2 TEXT COLLATE NOCASE,          -- 175
  DateExpected TEXT COLLATE NOCASE,       -- 50
  ContactFirstName2 TEXT COLLATE NOCASE,  -- 50
  ContactLastName2 TEXT COLLATE NOCASE,   -- 50
  ContactTitle2 TEXT COLLATE NOCASE,      -- 50
  Phone2 TEXT COLLATE NOCASE,             -- 50
  Phone3 TEXT COLLATE NOCASE,             -- 50
  Phone4 TEXT COLLATE NOCASE,             -- 50
  Phone5 TEXT COLLATE NOCASE,             -- 50
  Email TEXT COLLATE NOCASE,              -- 50
  Block1 INTEGER,
  Block2 INTEGER,
  Block3 INTEGER,
  Block4 INTEGER,
  Block5 INTEGER,
  MsgPath TEXT COLLATE NOCASE,            -- 120
  TextMessage TEXT COLLATE NOCASE,        -- 255, read into 350
  Yr TEXT COLLATE NOCASE,                 -- 25
  Reg TEXT COLLATE NOCASE,                -- 25
  TimeResponse TEXT COLLATE NOCASE,       -- 50
  LastNo TEXT COLLATE NOCASE,             -- 50
  House TEXT COLLATE NOCASE,              -- 50
  Date TEXT COLLATE NOCASE,               -- "%d/%m/%Y"
  Language INTEGER,
  Block6 INTEGER,
  TextReplyNo TEXT COLLATE NOCASE,        -- 20
  CountTruants INTEGER,
  DateFrom TEXT COLLATE NOCASE,           -- "%d/%m/%Y"
  DateTo TEXT COLLATE NOCASE              -- "%d/%m/%Y"
);

CREATE INDEX idxPreviousDayRecID ON PreviousDay (RecID);

-- Rows of the reports fetched from the service. The first 46 columns are the ones its
-- table object binds.
CREATE TABLE ReportWizard (
  CallID INTEGER,
  ContactFirstName TEXT COLLATE NOCASE,   -- 50
  ContactLastName TEXT COLLATE NOCASE,    -- 50
  ContactTitle TEXT COLLATE NOCASE,       -- 50
  DayPhone TEXT COLLATE NOCASE,           -- 50
  Forename TEXT COLLATE NOCASE,           -- 50
  Marks TEXT COLLATE NOCASE,              -- 50
  RecID TEXT COLLATE NOCASE,              -- 50
  Relationship TEXT COLLATE NOCASE,       -- 50
  SchoolID INTEGER,
  Session TEXT COLLATE NOCASE,            -- 50
  Status TEXT COLLATE NOCASE,             -- 50
  Surname TEXT COLLATE NOCASE,            -- 50
  TempTableID INTEGER,
  TimeAdded TEXT COLLATE NOCASE,          -- 50
  Yr_Reg TEXT COLLATE NOCASE,             -- 50
  Response1 TEXT COLLATE NOCASE,          -- 50
  Response2 TEXT COLLATE NOCASE,          -- 175
  DateExpected TEXT COLLATE NOCASE,       -- 50
  Phone2 TEXT COLLATE NOCASE,             -- 50
  Phone3 TEXT COLLATE NOCASE,             -- 50
  Phone4 TEXT COLLATE NOCASE,             -- 50
  Phone5 TEXT COLLATE NOCASE,             -- 50
  ContactFirstName2 TEXT COLLATE NOCASE,  -- 50
  ContactLastName2 TEXT COLLATE NOCASE,   -- 50
  ContactTitle2 TEXT COLLATE NOCASE,      -- 50
  Email TEXT COLLATE NOCASE,              -- 50
  Block1 INTEGER,
  Block2 INTEGER,
  Block3 INTEGER,
  Block4 INTEGER,
  Block5 INTEGER,
  MsgPath TEXT COLLATE NOCASE,            -- 120
  TextMessage TEXT COLLATE NOCASE,        -- 255, read into 350
  Yr TEXT COLLATE NOCASE,                 -- 50
  Reg TEXT COLLATE NOCASE,                -- 50
  TimeResponse TEXT COLLATE NOCASE,       -- 50
  DateFrom TEXT COLLATE NOCASE,           -- "%d/%m/%Y"
  DateTo TEXT COLLATE NOCASE,             -- "%d/%m/%Y"
  CountResponses INTEGER,
  CountTruants INTEGER,
  Date TEXT COLLATE NOCASE,               -- "%d/%m/%Y"
  LastNo TEXT COLLATE NOCASE,             -- 50
  House TEXT COLLATE NOCASE,              -- 50
  Language INTEGER,
  Block6 INTEGER,
  TextReplyNo TEXT COLLATE NOCASE         -- 20
);

-- The day in use. Empty means that the next start is the first of a new day.
CREATE TABLE Date (
  Date DATETIME
);

-- The day's pupil list from the MIS. Language holds a language code or, once the
-- languages are set up, the index of the message language as text.
CREATE TABLE Temp2 (
  Forename TEXT COLLATE NOCASE,
  RecID TEXT COLLATE NOCASE,
  Selected INTEGER NOT NULL DEFAULT 0,
  Surname TEXT COLLATE NOCASE,
  Yr_Reg TEXT COLLATE NOCASE,
  DOSRecID INTEGER PRIMARY KEY AUTOINCREMENT,
  Yr TEXT COLLATE NOCASE,
  Reg TEXT COLLATE NOCASE,
  ParentRecID TEXT COLLATE NOCASE,
  RollNo TEXT COLLATE NOCASE,
  House TEXT COLLATE NOCASE,
  Language TEXT COLLATE NOCASE,           -- 10
  Parent2Block INTEGER NOT NULL DEFAULT 0,
  ParentRecID2 TEXT COLLATE NOCASE,       -- 50
  HomeLanguage TEXT COLLATE NOCASE        -- 50
);

-- One row per pupil: the per-pupil lookups and updates find it by RecID.
CREATE UNIQUE INDEX idxTemp2RecID ON Temp2 (RecID);

-- Amended reports waiting for upload. The uploader reads the columns by position:
-- CallID first, a second column that it skips, then the four it sends. An insert for a
-- call that already waits must fail, so that the amendment page updates that row.
CREATE TABLE UpdateCall (
  CallID INT NOT NULL PRIMARY KEY,
  ID INTEGER,
  DateExpected TEXT COLLATE NOCASE,
  Response2 TEXT COLLATE NOCASE,
  TextMessage TEXT COLLATE NOCASE,
  Language INTEGER
);

-- Pupils, groups and houses that a workstation leaves out of its work.
-- ID is the kind: 0 registration group, 1 year group, 2 house, 3 single pupil.
CREATE TABLE Filter (
  ID INTEGER,
  FilterData TEXT COLLATE NOCASE,
  Forename TEXT COLLATE NOCASE,
  Surname TEXT COLLATE NOCASE,
  ClassID TEXT COLLATE NOCASE,
  WSID INTEGER,
  House TEXT COLLATE NOCASE
);

-- Blocked numbers. StudentID is a pupil id or "GLOBAL" for a number blocked for all.
CREATE TABLE Restricted (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  StudentID TEXT COLLATE NOCASE,          -- 255
  PhoneNo TEXT COLLATE NOCASE             -- 255
);

CREATE INDEX idxRestrictedStudentID ON Restricted (StudentID);

-- Numbers that the school added by hand for a pupil.
CREATE TABLE UnRestricted (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  StudentID TEXT COLLATE NOCASE,          -- 255
  PhoneNo TEXT COLLATE NOCASE             -- 255
);

CREATE INDEX idxUnRestrictedStudentID ON UnRestricted (StudentID);

-- The upload lock between workstations: only the first row counts, 0 free, else the
-- number of the workstation that took it, BusySince when it took it (seconds since 1970,
-- its clock) and BusyBeat its heartbeat, moved on while it works.
CREATE TABLE DbBusy (
  Busy INTEGER,
  BusySince INTEGER,
  BusyBeat INTEGER
);

-- Rows of CurrentDay handed to the service whose call identifiers have not come back:
-- marked before the request goes out, forgotten once the row has its identifier.
CREATE TABLE CallsBeingSent (
  DOSRecID INTEGER,
  SchoolID INTEGER,
  WSID INTEGER,
  SentAt INTEGER,                         -- seconds since 1970
  SentDay TEXT COLLATE NOCASE,            -- %Y-%m-%d
  AskAfter INTEGER                        -- its request got no answer: held until then
);

-- The lock starts free. The program would add this row at its first read, but an
-- update of an empty table succeeds without storing anything, so a lock taken before
-- that read would be lost.
INSERT INTO DbBusy (Busy) VALUES (0);

-- Relationship codes of the MIS, Selected 1 where the relationship counts as a contact.
CREATE TABLE CMISRelations (
  RelCode TEXT COLLATE NOCASE,            -- 50
  RelName TEXT COLLATE NOCASE,            -- 50
  Selected INTEGER
);

CREATE UNIQUE INDEX idxRelCode ON CMISRelations (RelCode);

-- Parent contacts staged from the MIS, one row per pupil or per contact.
CREATE TABLE SEEMISParent (
  RecID TEXT COLLATE NOCASE,              -- 50
  Par1FirstName TEXT COLLATE NOCASE,      -- 50
  Par1LastName TEXT COLLATE NOCASE,       -- 50
  Par1Title TEXT COLLATE NOCASE,          -- 20
  Par1HomeNo TEXT COLLATE NOCASE,         -- 20
  Par1MobileNo TEXT COLLATE NOCASE,       -- 20
  Par1WorkNo TEXT COLLATE NOCASE,         -- 20
  Par1Email TEXT COLLATE NOCASE,          -- 50
  Par1Rel TEXT COLLATE NOCASE,            -- 20
  Par1ContactNo INTEGER,
  Par2FirstName TEXT COLLATE NOCASE,      -- 50
  Par2LastName TEXT COLLATE NOCASE,       -- 50
  Par2Title TEXT COLLATE NOCASE,          -- 20
  Par2HomeNo TEXT COLLATE NOCASE,         -- 20
  Par2MobileNo TEXT COLLATE NOCASE,       -- 20
  Par2WorkNo TEXT COLLATE NOCASE,         -- 20
  Par2Email TEXT COLLATE NOCASE,          -- 50
  Par2Rel TEXT COLLATE NOCASE,            -- 20
  Par2ContactNo INTEGER
);

CREATE INDEX idxRecID ON SEEMISParent (RecID);

-- Parents' addresses for letters, one row per pupil. An insert for a pupil who has a
-- row must fail, so that the caller updates it instead.
CREATE TABLE Address (
  StudentID TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,  -- 50
  Addr1 TEXT COLLATE NOCASE,                           -- 255
  Salutation TEXT COLLATE NOCASE,                      -- 200
  SchoolID INTEGER
);

-- Message languages of the service. The service's LanguageID is the key, so a row
-- without one, or a second row with the same one, is refused.
CREATE TABLE Languages (
  LanguageID INT NOT NULL PRIMARY KEY,
  SchoolID INTEGER,
  Description TEXT COLLATE NOCASE,        -- 50
  FirstLangCode TEXT COLLATE NOCASE       -- 10
);

-- Tables that the new-day rollover empties. No statement of the program reads or writes
-- a column of them, so they carry only a row number.
CREATE TABLE Agents (
  ID INTEGER PRIMARY KEY AUTOINCREMENT
);

CREATE TABLE Emails (
  ID INTEGER PRIMARY KEY AUTOINCREMENT
);

CREATE TABLE Teachers (
  ID INTEGER PRIMARY KEY AUTOINCREMENT
);

CREATE TABLE Telephones (
  ID INTEGER PRIMARY KEY AUTOINCREMENT
);

-- The tables, indexes and views of the rules database, vodata/Rules.mdb. The tables of the action kinds are declared
-- with the kinds, in src/actions. Running this again changes nothing, and every column but a key has a default or
-- may be NULL, so that an upgrade can add it to a table that lacks it.
--
-- Session logs keep the ids of events and services, so ids are never reused and rows are only marked Deleted.
-- RefCount counts the rows of other tables that refer to a row.

CREATE TABLE IF NOT EXISTS Version (
    QZVersion INTEGER NOT NULL DEFAULT 0  -- a.b.c.d as a * 1000000 + b * 10000 + c * 100 + d
);

CREATE TABLE IF NOT EXISTS Parsers (
    Id          INTEGER PRIMARY KEY AUTOINCREMENT,
    QZID        INTEGER NOT NULL DEFAULT 0,  -- the engine's parser, 0 to 12
    Name        TEXT,
    QueueID     INTEGER NOT NULL DEFAULT 0,
    UDPBlocking INTEGER NOT NULL DEFAULT 0
);

-- The kinds of rule that each parser offers.
CREATE TABLE IF NOT EXISTS ParserRuleTypes (
    Id              INTEGER PRIMARY KEY AUTOINCREMENT,
    ParserId        INTEGER NOT NULL DEFAULT 0,
    QZSessionTypeID INTEGER NOT NULL DEFAULT 0,  -- bits: 1 protocol session, 2 message or posting, 4 article read
    QZRuleTypeID    INTEGER NOT NULL DEFAULT 0,  -- Condition, in src/rules/RuleCodes.h
    AllowBlock      INTEGER NOT NULL DEFAULT 0   -- BlockKind, likewise
);
CREATE INDEX IF NOT EXISTS ParserId ON ParserRuleTypes (ParserId);

CREATE TABLE IF NOT EXISTS Services (
    Id       INTEGER PRIMARY KEY AUTOINCREMENT,
    Name     TEXT,
    ParserId INTEGER NOT NULL DEFAULT 0,
    Protocol INTEGER NOT NULL DEFAULT 1,  -- 1 TCP, 2 UDP, 3 ICMP
    Textual  INTEGER NOT NULL DEFAULT 0,
    Deleted  INTEGER NOT NULL DEFAULT 0,
    RefCount INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS Ports (
    ServiceId INTEGER NOT NULL DEFAULT 0,
    StartPort INTEGER NOT NULL DEFAULT 0,
    EndPort   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ServiceId ON Ports (ServiceId);

-- Id 0 is the built-in "Any Station" and has no row.
CREATE TABLE IF NOT EXISTS NetObjects (
    Id       INTEGER PRIMARY KEY AUTOINCREMENT,
    Name     TEXT,
    -- 0 any station, 1 IPv4 address, 2 MAC address, 3 subnet, 4 address range, 5 DNS domain, 6 group,
    -- 7 inside stations, 8 outside stations, 9 negation, 10 user
    Type     INTEGER NOT NULL DEFAULT 0,
    -- An address starts at Byte1; the mask of a subnet and the last address of a range start at Byte5.
    Byte1    INTEGER, Byte2 INTEGER, Byte3 INTEGER, Byte4 INTEGER,
    Byte5    INTEGER, Byte6 INTEGER, Byte7 INTEGER, Byte8 INTEGER,
    Domain   TEXT,  -- a DNS domain, or the pattern of a user's domain
    User     TEXT,  -- the pattern of a user's name
    AuthType TEXT,  -- 'NTPDC' domain logons, 'NTRAS' remote access logons, anything else any logon
    Deleted  INTEGER NOT NULL DEFAULT 0,
    RefCount INTEGER NOT NULL DEFAULT 0
);

-- The members of groups, and the one excluded object of a negation.
CREATE TABLE IF NOT EXISTS NetGroups (
    GroupId     INTEGER NOT NULL DEFAULT 0,
    Type        INTEGER NOT NULL DEFAULT 0,  -- 0 IPv4 address, 1 MAC address, 2 the object NetObjectId
    Byte1       INTEGER, Byte2 INTEGER, Byte3 INTEGER, Byte4 INTEGER, Byte5 INTEGER, Byte6 INTEGER,
    NetObjectId INTEGER
);
CREATE INDEX IF NOT EXISTS GroupId ON NetGroups (GroupId);

CREATE TABLE IF NOT EXISTS Actions (
    Id         INTEGER PRIMARY KEY AUTOINCREMENT,
    SpecId     INTEGER NOT NULL DEFAULT 0,   -- 0, or the number of a built-in alert
    Name       TEXT,
    ActionType INTEGER NOT NULL DEFAULT -1,  -- a bit for each kind; -1 for none
    Deleted    INTEGER NOT NULL DEFAULT 0,
    RefCount   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS SpecId ON Actions (SpecId);

CREATE TABLE IF NOT EXISTS Rules (
    Id               INTEGER PRIMARY KEY AUTOINCREMENT,
    Name             TEXT,
    ServiceId        INTEGER NOT NULL DEFAULT 0,
    ParserRuleTypeId INTEGER NOT NULL DEFAULT 0,
    RefCount         INTEGER NOT NULL DEFAULT 0,
    Deleted          INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS RuleParameters (
    RuleId  INTEGER NOT NULL DEFAULT 0,
    Type    INTEGER NOT NULL DEFAULT 0,  -- ParamType, in src/rules/RuleCodes.h
    Number1 INTEGER,
    Number2 INTEGER,
    String  TEXT,
    Message TEXT
);
CREATE INDEX IF NOT EXISTS RuleId ON RuleParameters (RuleId);

-- The policy. Events are tried by rising Priority, Order and Id, and the first match wins.
-- Ids 0 to 5 are built into the program and have no rows.
CREATE TABLE IF NOT EXISTS Events (
    Id          INTEGER PRIMARY KEY AUTOINCREMENT,
    Name        TEXT,
    ClientId    INTEGER NOT NULL DEFAULT 0,
    ServerId    INTEGER NOT NULL DEFAULT 0,
    RuleId      INTEGER NOT NULL DEFAULT 0,
    ActionId    INTEGER NOT NULL DEFAULT 0,
    WeekDays    INTEGER NOT NULL DEFAULT 127,        -- bit 0 Monday to bit 6 Sunday
    StartTime   TEXT DEFAULT '1974-12-19 00:00:00',  -- only hour and minute count; '08:30' will do
    EndTime     TEXT DEFAULT '1997-12-19 23:59:00',  -- inclusive
    Priority    INTEGER NOT NULL DEFAULT 0,
    "Order"     INTEGER NOT NULL DEFAULT 0,
    Type        INTEGER NOT NULL DEFAULT 2,          -- 1 intrusion, 2 general, 4 URL, 8 active content
    Description TEXT,
    Disabled    INTEGER NOT NULL DEFAULT 0,
    Deleted     INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS PriorityIndex ON Events (Priority, "Order", Id);

-- Traffic that is kept out of the capture.
CREATE TABLE IF NOT EXISTS Filters (
    Id          INTEGER PRIMARY KEY AUTOINCREMENT,
    Name        TEXT,
    ClientId    INTEGER NOT NULL DEFAULT 0,
    ServerId    INTEGER NOT NULL DEFAULT 0,
    ServiceId   INTEGER NOT NULL DEFAULT 0,
    WeekDays    INTEGER NOT NULL DEFAULT 127,
    StartTime   TEXT DEFAULT '1974-12-19 00:00:00',
    EndTime     TEXT DEFAULT '1997-12-19 23:59:00',
    Disabled    INTEGER NOT NULL DEFAULT 0,
    Deleted     INTEGER NOT NULL DEFAULT 0,
    "Order"     INTEGER NOT NULL DEFAULT 0,
    Description TEXT
);

CREATE TABLE IF NOT EXISTS Users (
    Id       INTEGER PRIMARY KEY AUTOINCREMENT,
    Name     TEXT COLLATE NOCASE,
    Password TEXT  -- a salted hash; NULL for no password
);

CREATE TABLE IF NOT EXISTS UserPermissions (
    UserId  INTEGER NOT NULL DEFAULT 0,
    EventId INTEGER NOT NULL DEFAULT 0
);

-- Sites and paths with their categories.
CREATE TABLE IF NOT EXISTS URLs (
    Id               INTEGER PRIMARY KEY AUTOINCREMENT,
    Site             TEXT COLLATE NOCASE,
    Path             TEXT COLLATE NOCASE,
    Category1        INTEGER NOT NULL DEFAULT 0,
    Category2        INTEGER NOT NULL DEFAULT 0,
    DefaultCategory1 INTEGER NOT NULL DEFAULT 0,  -- what the category engine says without the user's entry
    DefaultCategory2 INTEGER NOT NULL DEFAULT 0,
    UserDefined      INTEGER NOT NULL DEFAULT 0,
    Version          INTEGER
);
CREATE INDEX IF NOT EXISTS UrlIndex ON URLs (Site, Path);
CREATE INDEX IF NOT EXISTS UserIndex ON URLs (UserDefined DESC);

CREATE TABLE IF NOT EXISTS UrlIpAddresses (
    UrlId INTEGER NOT NULL DEFAULT 0,
    Byte1 INTEGER, Byte2 INTEGER, Byte3 INTEGER, Byte4 INTEGER
);
CREATE INDEX IF NOT EXISTS UrlId ON UrlIpAddresses (UrlId);

-- Pages in which active content was found.
CREATE TABLE IF NOT EXISTS ActiveURLs (
    IP1   INTEGER, IP2 INTEGER, IP3 INTEGER, IP4 INTEGER,
    Mask1 INTEGER NOT NULL DEFAULT 0,
    Mask2 INTEGER NOT NULL DEFAULT 0,
    Path  TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS ActivePathIndex ON ActiveURLs (Path, IP1, IP2, IP3, IP4);

-- Pages that carry a PICS rating.
CREATE TABLE IF NOT EXISTS RatedURLs (
    IP1    INTEGER, IP2 INTEGER, IP3 INTEGER, IP4 INTEGER,
    Path   TEXT COLLATE NOCASE,
    Rating TEXT
);
CREATE INDEX IF NOT EXISTS RatedPathIndex ON RatedURLs (Path, IP1, IP2, IP3, IP4);

-- One row for each port range, the rows of a service next to one another.
CREATE VIEW IF NOT EXISTS ServicesQuery_New AS
    SELECT Services.Deleted AS Deleted, Services.Id AS "Services.Id", Services.Name AS "Services.Name", Protocol,
           Services.ParserId AS "Parsers.Id", Textual, StartPort, EndPort
    FROM Services LEFT JOIN Ports ON Ports.ServiceId = Services.Id
    ORDER BY Services.Id, Ports.rowid;

CREATE VIEW IF NOT EXISTS NewRulesQuery AS
    SELECT Deleted, Rules.Id AS Id, Name, ServiceId AS ServiceID, QZSessionTypeID, QZRuleTypeID, ParserRuleTypeId,
           AllowBlock
    FROM Rules LEFT JOIN ParserRuleTypes ON ParserRuleTypes.Id = Rules.ParserRuleTypeId
    ORDER BY Rules.Id;

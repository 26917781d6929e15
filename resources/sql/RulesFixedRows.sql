-- The rows that the program relies on: its parsers, the kinds of rule they offer and the built-in alerts.
-- A first run and an upgrade both run this; it adds what is missing and changes no row that is there.

-- Events 0 to 5 are built in.
INSERT INTO sqlite_sequence (name, seq)
    SELECT 'Events', 0 WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'Events');
UPDATE sqlite_sequence SET seq = max(seq, 5) WHERE name = 'Events';

CREATE TEMP TABLE FixedParsers (QZID, Name, Family, UDPBlocking);
INSERT INTO FixedParsers VALUES
    ( 0, 'Default TCP parser',  'tcp',  0),
    ( 1, 'Default UDP parser',  'udp',  1),
    ( 2, 'SMTP parser',         'tcp',  0),
    ( 3, 'POP parser',          'tcp',  0),
    ( 4, 'NNTP parser',         'tcp',  0),
    ( 5, 'Telnet parser',       'tcp',  0),
    ( 6, 'FTP parser',          'tcp',  0),
    ( 7, 'HTTP parser',         'http', 0),
    ( 8, 'DNS over TCP parser', 'tcp',  0),
    ( 9, 'DNS over UDP parser', 'udp',  1),
    (10, 'NFS over TCP parser', 'tcp',  0),
    (11, 'NFS over UDP parser', 'udp',  1),
    (12, 'IMAP parser',         'tcp',  0);

INSERT INTO Parsers (QZID, Name, QueueID, UDPBlocking)
    SELECT QZID, Name, QZID, UDPBlocking FROM FixedParsers WHERE QZID NOT IN (SELECT QZID FROM Parsers) ORDER BY QZID;

-- A row offers the conditions FirstCode to LastCode to every parser, to a family, or to the parser of one QZID.
CREATE TEMP TABLE FixedRuleTypes (Parser, FirstCode, LastCode, SessionTypes, AllowBlock);
INSERT INTO FixedRuleTypes VALUES
    ('every', 1,   1, 0xFFFFFFF, 0),  -- any session, to log; each parser's first kind
    ('every', 1,   1, 1, 30),         -- any session, to block
    ('tcp',   5,  10, 1, 40),         -- content
    ('http',  5,  10, 1,  0),
    ('udp',   7,   7, 1,  0),
    (8,      90,  90, 1,  0),         -- DNS
    (9,      90,  90, 1,  0),
    (7,      65,  65, 1, 20),         -- HTTP
    (7,      62,  62, 1, 10),
    (7,      60,  60, 1, 11),
    (7,      61,  61, 1, 12),
    (7,      66,  66, 1,  6),
    (7,      67,  67, 1, 40),
    (7,      21,  21, 1,  0),
    (7,      63,  64, 1,  0),
    (6,      20,  22, 1, 40),         -- FTP
    (6,      50,  51, 1, 40),
    (5,      20,  20, 1, 40),         -- Telnet
    (5,      22,  22, 1, 40),
    (5,      80,  80, 1,  0),
    (3,      20,  20, 1, 40),         -- POP
    (3,      22,  22, 1, 40),
    (12,     20,  20, 1, 40),         -- IMAP
    (12,     22,  22, 1, 40),
    (4,     100, 100, 1, 40),         -- NNTP
    -- Messages, which a session cannot block.
    (2,      10,  10, 2,  0),         -- SMTP
    (2,      30,  33, 2,  0),
    (2,      35,  35, 2,  0),
    (2,       5,   5, 2,  0),
    (2,       8,   9, 2,  0),
    (2,      70,  70, 2,  0),
    (2,      34,  34, 2,  5),
    (3,      10,  10, 2,  0),         -- POP
    (3,      30,  33, 2,  0),
    (3,      35,  35, 2,  0),
    (12,     10,  10, 2,  0),         -- IMAP
    (12,     30,  33, 2,  0),
    (4,      10,  10, 6,  0),         -- NNTP
    (4,      30,  33, 6,  0);

WITH RECURSIVE Codes (Code) AS (SELECT 1 UNION ALL SELECT Code + 1 FROM Codes WHERE Code < 100)
INSERT INTO ParserRuleTypes (ParserId, QZSessionTypeID, QZRuleTypeID, AllowBlock)
    SELECT Parsers.Id, Fixed.SessionTypes, Code, Fixed.AllowBlock
    FROM Parsers
        JOIN FixedParsers USING (QZID)
        JOIN FixedRuleTypes AS Fixed ON Fixed.Parser IN ('every', Family, Parsers.QZID)
        JOIN Codes ON Code BETWEEN FirstCode AND LastCode
    WHERE NOT EXISTS (SELECT 1 FROM ParserRuleTypes AS Present
                      WHERE Present.ParserId = Parsers.Id AND Present.QZSessionTypeID = Fixed.SessionTypes
                          AND Present.QZRuleTypeID = Code AND Present.AllowBlock = Fixed.AllowBlock)
    ORDER BY Parsers.Id, Fixed.rowid, Code;

-- ActionType 4 shows an alert. The mail alerts also log (5): they replace the message's own action, and a log is
-- deleted when its action keeps no content.
CREATE TEMP TABLE FixedActions (SpecId, ActionType, Name, Message);
INSERT INTO FixedActions VALUES
    (  1, 4, 'New station detected', 'A new station was detected: $(ServerMAC)'),
    (  2, 4, 'Network overload', 'The network is busier than can be analyzed, and packets are being dropped'),
    (  3, 4, 'Low disk space', 'The disk of the workspace is almost full'),
    (  4, 4, 'Outdated content list', 'This content list is out of date: $(DB)'),
    (  5, 5, 'Virus found in mail attachment', 'A mail attachment holds the virus $(VirusName)'),
    (  6, 5, 'Active HTML component in mail message', 'A mail message holds active content: $(MailActiveContent)'),
    (  7, 5, 'Long attachment name', 'A message has an attachment with an unusually long name: $(VirusName)'),
    (100, 4, 'Mac Spoofing', 'MAC spoofing: $(ClientIP) appeared with a second MAC address'),
    (101, 4, 'IP spoofing', 'IP spoofing: the internal address $(ClientIP) came through a router'),
    (102, 4, 'Ping Flooding', 'Ping flooding of $(ServerIP) from $(ClientIP)'),
    (103, 4, 'Ping Abuse', 'Unusually long pings to $(ServerIP) from $(ClientIP)'),
    (104, 4, 'SYN Attack', 'SYN attack on $(ServerIP) from $(ClientIP)'),
    (105, 4, 'TCP Port Scanning', 'TCP port scan of $(ServerIP) from $(ClientIP)'),
    (106, 4, 'UDP Port Scanning', 'UDP port scan of $(ServerIP) from $(ClientIP)'),
    (107, 4, '"WinNuke" attack', '"WinNuke" attack on $(ServerIP) from $(ClientIP)'),
    (108, 4, 'Land (latierra) attack', 'Land attack on $(ServerIP)'),
    (109, 4, 'Teardrop (nestea) attack', 'Teardrop attack on $(ServerIP) from $(ClientIP)'),
    (110, 4, '"Sweep" attack', 'Ping sweep from $(ClientIP)'),
    (111, 4, 'TCP packets overlapping', 'Overlapping TCP packets between $(ClientIP) and $(ServerIP)'),
    (112, 4, 'Smurf (Pong) attack', 'Smurf attack: broadcast ping in the name of $(ServerIP)'),
    (113, 4, 'UDP flooding', 'UDP flooding between $(ClientIP) and $(ServerIP)');
DELETE FROM FixedActions WHERE SpecId IN (SELECT SpecId FROM Actions);

INSERT INTO Actions (SpecId, Name, ActionType) SELECT SpecId, Name, ActionType FROM FixedActions ORDER BY SpecId;
INSERT INTO ActionAlertMessage (ActionID, Message) SELECT Id, Message FROM Actions JOIN FixedActions USING (SpecId);
INSERT INTO ActionLog (ActionID, LogContent)
    SELECT Id, 1 FROM Actions JOIN FixedActions USING (SpecId) WHERE FixedActions.ActionType & 1;

DROP TABLE FixedParsers;
DROP TABLE FixedRuleTypes;
DROP TABLE FixedActions;

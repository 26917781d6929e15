-- The policy of a new workspace: log the seven textual protocols with their content, and block nothing.

-- The services of the default parsers are named so that their replies are not taken for clients. No range may reach
-- into 32768-65535, where clients pick their ports.
CREATE TEMP TABLE FirstServices (Name, Protocol, QZID, Textual, StartPort, EndPort);
INSERT INTO FirstServices VALUES
    ('HTTP',            1,  7, 1,   80,   80),
    ('HTTP',            1,  7, 1, 3128, 3128),
    ('HTTP',            1,  7, 1, 8000, 8000),
    ('HTTP',            1,  7, 1, 8080, 8080),
    ('FTP',             1,  6, 1,   21,   21),
    ('Telnet',          1,  5, 1,   23,   23),
    ('SMTP',            1,  2, 1,   25,   25),
    ('SMTP',            1,  2, 1,  587,  587),
    ('POP',             1,  3, 1,  110,  110),
    ('IMAP',            1, 12, 1,  143,  143),
    ('NNTP',            1,  4, 1,  119,  119),
    ('DNS over TCP',    1,  8, 0,   53,   53),
    ('DNS over UDP',    2,  9, 0,   53,   53),
    ('NFS over TCP',    1, 10, 0, 2049, 2049),
    ('NFS over UDP',    2, 11, 0, 2049, 2049),
    ('FTP data',        1,  0, 0,   20,   20),
    ('SSH',             1,  0, 0,   22,   22),
    ('NetBIOS session', 1,  0, 0,  139,  139),
    ('HTTPS',           1,  0, 0,  443,  443),
    ('SMB',             1,  0, 0,  445,  445),
    ('NTP',             2,  1, 0,  123,  123),
    ('NetBIOS',         2,  1, 0,  137,  138),
    ('QUIC',            2,  1, 0,  443,  443);

INSERT INTO Services (Name, ParserId, Protocol, Textual)
    SELECT FirstServices.Name, Parsers.Id, Protocol, Textual FROM FirstServices JOIN Parsers USING (QZID)
    GROUP BY FirstServices.Name ORDER BY min(FirstServices.rowid);
INSERT INTO Ports (ServiceId, StartPort, EndPort)
    SELECT Id, StartPort, EndPort FROM FirstServices JOIN Services USING (Name) ORDER BY FirstServices.rowid;
DROP TABLE FirstServices;

INSERT INTO Actions (Name, ActionType) VALUES ('Simple Log Action', 1);
INSERT INTO ActionLog (ActionID, LogContent) VALUES (last_insert_rowid(), 1);

INSERT INTO Rules (Name, ServiceId, ParserRuleTypeId)
    SELECT 'Any ' || Name || ' session', Services.Id, ParserRuleTypes.Id
    FROM Services JOIN ParserRuleTypes USING (ParserId)
    WHERE Textual AND QZRuleTypeID = 1 AND AllowBlock = 0 ORDER BY Services.Id;

-- Priority 255 ranks these last, so that they never hide an event that the user adds.
INSERT INTO Events (Name, RuleId, ActionId, Priority, "Order", Description)
    SELECT 'Log all ' || Services.Name, Rules.Id, (SELECT Id FROM Actions WHERE Name = 'Simple Log Action'), 255,
           Rules.Id, 'Logs every ' || Services.Name || ' session that no other rule takes, with its content'
    FROM Rules JOIN Services ON Services.Id = Rules.ServiceId ORDER BY Rules.Id;

UPDATE Services SET RefCount = (SELECT count(*) FROM Rules WHERE ServiceId = Services.Id);
UPDATE Rules SET RefCount = (SELECT count(*) FROM Events WHERE RuleId = Rules.Id);
UPDATE Actions SET RefCount = (SELECT count(*) FROM Events WHERE ActionId = Actions.Id);

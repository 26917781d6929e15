-- The two rules that the demo adds to those of a first run.

INSERT INTO NetObjects (Id, Name, Type, Byte1, Byte2, Byte3, Byte4, RefCount)
    VALUES (1, 'Arcade server', 1, 203, 0, 113, 66, 1);

-- ActionType: 1 logs, 2 blocks, 4 shows an alert.
INSERT INTO Actions (Id, Name, ActionType, RefCount) VALUES (100, 'Block and alert', 7, 1), (101, 'Log and alert', 5, 1);
INSERT INTO ActionLog (ActionID, LogContent) VALUES (100, 1), (101, 1);
INSERT INTO ActionBlock (ActionID, BlockingMessageNew, BlockPassThrough) VALUES (100, 'No games at work, please.', 0);
INSERT INTO ActionAlertMessage (ActionID, Message) VALUES
    (100, '$(ClientName) tried to reach $(ServerName)'),
    (101, '$(ClientName) failed to log on at $(ServerName)');

INSERT INTO Rules (Id, Name, ServiceId, ParserRuleTypeId, RefCount)
    SELECT 100, 'Any HTTP connection', Services.Id, ParserRuleTypes.Id, 1
    FROM Services JOIN ParserRuleTypes USING (ParserId) WHERE Name = 'HTTP' AND AllowBlock = 30;
INSERT INTO Rules (Id, Name, ServiceId, ParserRuleTypeId, RefCount)
    SELECT 101, 'Failed FTP logon', Services.Id, ParserRuleTypes.Id, 1
    FROM Services JOIN ParserRuleTypes USING (ParserId) WHERE Name = 'FTP' AND QZRuleTypeID = 22;
UPDATE Services SET RefCount = RefCount + 1 WHERE Name IN ('HTTP', 'FTP');

INSERT INTO Events (Name, ServerId, RuleId, ActionId, Type, "Order", Description) VALUES
    ('No games', 1, 100, 100, 2, 1, 'Keeps everybody off the arcade server'),
    ('Wrong FTP password', 0, 101, 101, 1, 2, 'Somebody may be guessing');

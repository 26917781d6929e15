-- 1,000 HTTP events that are tried before the first-run ones, and of which none matches the recorded traffic.
-- 900 concern one other client each. 100 concern everybody, so every exchange is tested against them: two search the
-- whole page, the others look at the title, the file's extension, the proxy's target or a size.
CREATE TEMP TABLE Kinds (Number, Condition, Parameter, Number1, Number2, Blocks);
INSERT INTO Kinds VALUES
    (0, 64,  1, 0, 0, 0),                    -- title
    (1, 21,  1, 0, 0, 0),                    -- extension
    (2, 65, 13, 0, 0, 1),                    -- proxy's target
    (3, 66,  3, 900000000, 900000000, 1),    -- upload size
    (4, 67,  3, 900000000, 900000000, 1),    -- transfer size
    (5, 63,  1, 0, 0, 0);                    -- page text

CREATE TEMP TABLE Plan AS
    WITH RECURSIVE Numbers (N) AS (SELECT 0 UNION ALL SELECT N + 1 FROM Numbers WHERE N < 999)
    SELECT 1000 + N AS Id, N < 900 AS ForOneClient, Kinds.*
    FROM Numbers JOIN Kinds ON Number = CASE WHEN N < 900 THEN N % 6 WHEN N < 998 THEN N % 5 ELSE 5 END;

INSERT INTO Actions (Id, Name, ActionType) VALUES (1000, 'Refuse', 2);
INSERT INTO ActionBlock (ActionID, BlockingMessageNew, BlockPassThrough) VALUES (1000, 'Not here', 0);
INSERT INTO NetObjects (Id, Name, Type, Byte1, Byte2, Byte3, Byte4)
    SELECT Id, 'Client ' || Id, 1, 10, 20, Id / 250, 1 + Id % 250 FROM Plan WHERE ForOneClient;
INSERT INTO Rules (Id, Name, ServiceId, ParserRuleTypeId)
    SELECT Plan.Id, 'Rule ' || Plan.Id, Services.Id, ParserRuleTypes.Id
    FROM Plan, Services JOIN ParserRuleTypes USING (ParserId)
    WHERE Services.Name = 'HTTP' AND QZRuleTypeID = Condition;
INSERT INTO RuleParameters (RuleId, Type, Number1, Number2, String)
    SELECT Id, Parameter, Number1, Number2, 'secret' || Id FROM Plan;
INSERT INTO Events (Name, ClientId, RuleId, ActionId, "Order")
    SELECT 'Event ' || Id, Id * ForOneClient, Id,
           CASE WHEN Blocks THEN 1000 ELSE (SELECT Id FROM Actions WHERE Name = 'Simple Log Action') END, Id
    FROM Plan;

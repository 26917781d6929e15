// Everything that actions read or act through. The application makes one; all of it outlives the executer.
#pragma once

namespace ql {

class AlertList;
class BlockerDefiner;
class CDllCaller;
class CMyNetwork;
class COutBox;
class CRegProfile;
class CStationTable;
class CTextTable;
class NoticeSink;
class Options;
class RuleDirectory;
class SessionLogFolder;

// The tables that turn the ids of a packet into texts.
struct AlertTables {
    const CStationTable& clients;
    const CStationTable& servers;
    const CTextTable& users;
    const CTextTable& texts;
    const RuleDirectory& rules;
    SessionLogFolder& logs;
};

struct ActionServices {
    AlertTables tables;
    const CMyNetwork& network;
    const Options& options;
    const CRegProfile& settings;
    NoticeSink& notices;
    AlertList& alerts;
    BlockerDefiner& blockers;
    COutBox& outbox;
    CDllCaller& libraries;
};

}  // namespace ql

// What the grabber and the analyzer need of the rest of the program. All of it outlives them.
#pragma once

namespace ql {

class ActionSink;
class CaptureDriver;
class CLoginUserTable;
class CMyNetwork;
class COemsDll;
class COtherServicesTable;
class CRegProfile;
class CRulesDB;
class CStationTable;
class CStatTree;
class CTextTable;
class NoticeSink;
class Options;
class SessionLogFolder;
class SessionTrees;
class ViolationSink;
struct TcpSessionCounters;

struct CaptureContext {
    CRegProfile& settings;
    const Options& options;
    CaptureDriver& driver;
    CRulesDB& rules;
    const COemsDll& engines;
    const CMyNetwork& network;

    CStationTable& clients;
    CStationTable& servers;
    CTextTable& userNames;
    CTextTable& miscTexts;
    CLoginUserTable& loginUsers;
    COtherServicesTable& otherServices;
    CStatTree& recentActivity;
    SessionTrees& trees;
    SessionLogFolder& logs;

    ActionSink& actions;
    ViolationSink& violations;
    NoticeSink& notices;
    TcpSessionCounters& tcpCounters;
};

}  // namespace ql

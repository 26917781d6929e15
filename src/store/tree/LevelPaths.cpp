#include "store/tree/LevelPaths.h"

#include <array>
#include <vector>

namespace ql {
namespace {

using enum NodeKind;
using Paths = std::array<std::vector<NodeKind>, kOrderings>;

constexpr size_t kActivityLogPath = 10;

const std::array<Paths, kPathIndexes>& SessionPaths() {
    static const Paths received{{{Protocol, Recipient, Title},
                                 {Client, Protocol, Recipient, Title},
                                 {Server, Protocol, Recipient, Title},
                                 {Rule, Recipient, Title}}};
    static const Paths sent{{{Protocol, User, Title},
                             {Client, Protocol, User, Title},
                             {Server, Protocol, User, Title},
                             {Rule, User, Title}}};
    static const Paths connection{{{Protocol, Client, Server, StartTime},
                                   {Client, Protocol, Server, StartTime},
                                   {Server, Protocol, Client, StartTime},
                                   {Rule, Client, Server, StartTime}}};
    static const Paths page{{{Protocol, Client, Server, Title},
                             {Client, Protocol, Server, Title},
                             {Server, Protocol, Client, Title},
                             {Rule, Client, Server, Title}}};
    static const Paths article{{{Protocol, Client, Newsgroup, Title},
                                {Client, Protocol, Newsgroup, Title},
                                {Server, Protocol, Client, Title},
                                {Rule, Client, Newsgroup, Title}}};
    static const Paths terminal{{{Protocol, Client, User, Server, StartTime},
                                 {Client, Protocol, User, Server, StartTime},
                                 {Server, Protocol, Client, User, StartTime},
                                 {Rule, Client, User, Server, StartTime}}};
    static const Paths other{{{Protocol, Service, Client, Server, StartTime},
                              {Client, Protocol, Service, Server, StartTime},
                              {Server, Protocol, Service, Client, StartTime},
                              {Rule, Service, Client, Server, StartTime}}};
    static const std::array<Paths, kPathIndexes> paths{
        received,    // POP3
        sent,        // SMTP
        connection,  // FTP
        page,        // HTTP
        Paths{},     // an NNTP session as such is not listed
        sent,        // NNTP posting
        article,     // NNTP incoming article
        terminal,    // Telnet
        other,       // any other service
        received,    // IMAP
        connection,  // activity log
    };
    return paths;
}

constexpr NodeKind kBlockPaths[kOrderings][4]{{Client, Server, Rule, StartTime},
                                              {Server, Client, Rule, StartTime},
                                              {Rule, Server, Client, StartTime},
                                              {Rule, Client, Server, StartTime}};

/// The field that holds the key of a kind of node, for the kinds whose key is stored as it comes.
int32_t EventRecord::*KeyField(NodeKind kind) {
    switch (kind) {
        case Client:
            return &EventRecord::client;
        case Server:
            return &EventRecord::server;
        case User:
            return &EventRecord::user;
        case Recipient:
            return &EventRecord::recipient;
        case Newsgroup:
            return &EventRecord::newsgroup;
        case Title:
            return &EventRecord::title;
        case StartTime:
            return &EventRecord::startTime;
        case Service:
            return &EventRecord::serviceOrActivity;
        default:
            return nullptr;
    }
}

int32_t EventKeyOf(TreeKind tree, const EventRecord& record) {
    return tree == TreeKind::Blocks && record.logId != 0 ? record.eventId | NodeValues::kRuleEventBit : record.eventId;
}

void FillFromTreeCode(TreeCode code, EventRecord& record) {
    const SessionType type{code.Protocol()};
    record.sessionType = type;
    if (code.IsActivityLog()) {
        if (type != SessionType::Other) record.serviceOrActivity = 1;
    } else if (type == SessionType::NntpPosting || type == SessionType::NntpIncoming) {
        record.sessionType = SessionType::Nntp;
        record.newsKind = type == SessionType::NntpPosting ? NewsKind::Posting : NewsKind::IncomingArticle;
    }
}

}  // namespace

TreeCode TreeCodeOf(TreeKind tree, const EventRecord& record) {
    if (tree == TreeKind::Blocks) return {};
    const auto type = static_cast<uint32_t>(record.sessionType);
    const bool isActivityLog = record.serviceOrActivity != 0 && record.sessionType != SessionType::Other;
    return {static_cast<int32_t>(isActivityLog ? type * 2 + 1 : (type + static_cast<uint32_t>(record.newsKind)) * 2)};
}

size_t PathIndexOf(TreeCode code) {
    const size_t protocol = static_cast<uint32_t>(code.value) / 2;
    return code.IsActivityLog() ? kActivityLogPath : std::min(protocol, kActivityLogPath);
}

std::span<const NodeKind> LevelPath(TreeKind tree, TreeCode code, Ordering ordering) {
    if (tree == TreeKind::Blocks) return kBlockPaths[ordering];
    return SessionPaths()[PathIndexOf(code)][ordering];
}

uint32_t ProtocolRank(TreeCode code) {
    constexpr std::array<uint32_t, 10> kRanks{0, 2, 3, 4, 5, 6, 7, 8, 9, 1};  // IMAP follows POP3
    const uint32_t protocol = static_cast<uint32_t>(code.value) / 2;
    return protocol < kRanks.size() ? kRanks[protocol] : protocol;
}

NodeValues LevelNodeOf(TreeKind tree, NodeKind kind, const EventRecord& record) {
    NodeValues node{.kindByte = static_cast<uint8_t>(kind)};
    if (const auto field = KeyField(kind)) node.key = record.*field;
    if (kind == Protocol) {
        node.key = TreeCodeOf(tree, record).value;
    } else if (kind == Client) {
        node.detail = record.clientUser;
    } else if (kind == Server) {
        node.detail = record.hostName;
        node.extra = record.connectedServer;
    } else if (kind == Rule) {
        node.key = EventKeyOf(tree, record);
        node.origin = TreeCodeOf(tree, record).value;
    }
    return node;
}

NodeValues LeafOf(TreeKind tree, NodeKind kind, const EventRecord& record, uint8_t flags) {
    return {.kindByte = static_cast<uint8_t>(static_cast<uint8_t>(kind) | NodeValues::kLeafBit),
            .key = record.*KeyField(kind),
            .detail = record.logId,
            .lastTime = record.lastTime,
            .origin = EventKeyOf(tree, record),
            .extra = record.url,
            .flags = static_cast<uint8_t>((flags | TreeFlag::kLeaf) & ~TreeFlag::kShown)};
}

void FillFromNode(const NodeValues& node, EventRecord& record) {
    if (const auto field = KeyField(node.Kind())) record.*field = node.key;
    if (node.IsLeaf()) {
        record.logId = node.detail;
        record.lastTime = node.lastTime;
        record.eventId = node.Event();
        record.url = node.extra;
    } else if (node.Kind() == Protocol) {
        FillFromTreeCode({node.key}, record);
    } else if (node.Kind() == Client) {
        record.clientUser = node.detail;
    } else if (node.Kind() == Server) {
        record.hostName = node.detail;
        // Sessions share their server nodes, so not every ordering need know of the proxy.
        if (node.extra != 0) record.connectedServer = node.extra;
    }
}

SiblingKey SiblingKey::Of(const NodeValues& node) {
    const NodeKind kind = node.Kind();
    if (kind == Protocol) return {int64_t{ProtocolRank({node.key})} * 2 + (node.key & 1), kind, 0};
    return {node.key, kind, kind == Client || kind == Server ? node.detail : 0};
}

}  // namespace ql

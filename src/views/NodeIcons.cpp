#include "views/NodeIcons.h"

#include "controls/Icons.h"
#include "rules/RuleTexts.h"

namespace ql {
namespace {

const char* ProtocolIconName(SessionType type) {
    using enum SessionType;
    switch (type) {
        case Pop3:
        case Smtp:
        case Imap:
            return "mail";
        case Ftp:
            return "folder";
        case Http:
            return "web";
        case Nntp:
        case NntpPosting:
        case NntpIncoming:
            return "news";
        case Telnet:
            return "terminal";
        default:
            return "service";
    }
}

QIcon RuleIcon(EventId event, const RuleTexts& rules) {
    using namespace BuiltInEvent;
    const EventType type = rules.GetEventType(event);
    if (event == kVirus || event == kActiveMail || event == kLongAttachmentName || type == EventType::ActiveContent) {
        return Icon("virus", Tone::Danger);
    }
    return type == EventType::Intrusion ? Icon("violation", Tone::Warning) : Icon("rules", Tone::Accent);
}

}  // namespace

QIcon ProtocolIcon(SessionType type) {
    return Icon(ProtocolIconName(type), Tone::Accent);
}

QIcon NodeIcon(const NodeValues& node, TreeKind tree, const RuleTexts& rules) {
    switch (node.Kind()) {
        case NodeKind::Protocol:
            return ProtocolIcon(SessionType{TreeCode{node.key}.Protocol()});
        case NodeKind::Client:
            return Icon("client");
        case NodeKind::Server:
            return Icon(node.extra != 0 ? "network" : "server");
        case NodeKind::User:
        case NodeKind::Recipient:
            return Icon("user");
        case NodeKind::Newsgroup:
            return Icon("news");
        case NodeKind::Title:
            return Icon("text", Tone::Muted);
        case NodeKind::StartTime:
            if (tree == TreeKind::Blocks) return Icon("clock", Tone::Muted);
            return node.IsEnded() ? Icon("session", Tone::Muted) : Icon("activity", Tone::Good);
        case NodeKind::Rule:
            return tree == TreeKind::Blocks ? Icon("blocked", Tone::Danger) : RuleIcon(node.Event(), rules);
        case NodeKind::Service:
            return Icon("service");
        default:
            return {};
    }
}

}  // namespace ql

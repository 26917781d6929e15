// The words in which the views name tree nodes, stations, services and URLs. All are UTF-8 and on one line.
#pragma once

#include <string>
#include <string_view>

#include "core/Records.h"
#include "platform/Clock.h"
#include "store/tree/TreeNode.h"

namespace ql {

class RuleDirectory;
struct WorkspaceData;

/// Captured bytes as a label.
std::string LabelText(std::string_view captured);
/// Such as "Sat Dec 26 17:42:29".
std::string SessionTimeText(Seconds time);

/// Any thread may use it.
class NodeLabels {
public:
    NodeLabels(const WorkspaceData& data, const RuleDirectory& rules) : m_data(data), m_rules(rules) {}

    std::string GetNodeLabel(const NodeValues& node) const;
    /// The station's text with its logged-on user, as the options ask.
    std::string FormatUserLabel(TextId user, std::string station) const;
    /// With `ownHost` the record's host is a text, else a server station.
    std::string FormatUrlRecord(const UrlRecord& url, bool ownHost) const;

    std::string ClientName(StationId client, TextId user = kNoText) const;
    std::string ServerName(StationId server, TextId requestedHost = 0) const;
    std::string ServiceName(SessionType type, ServiceId service) const;
    std::string MiscText(TextId id) const;

private:
    const WorkspaceData& m_data;
    const RuleDirectory& m_rules;
};

}  // namespace ql

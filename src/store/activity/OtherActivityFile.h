// OtherAct.txt, where the rows that leave the recent activity for being idle are kept as comma-separated lines.
#pragma once

#include "platform/File.h"
#include "store/activity/Activity.h"

namespace ql {

class CStationTable;

/// The station's name, or its address when it has no id.
std::string GetActivityStationName(const ActivityStation& station, const CStationTable& table);

class OtherActivityFile {
public:
    OtherActivityFile(const Path& dataFolder, const CStationTable& clients, const CStationTable& servers,
                      ServiceNames serviceNames);

    /// A failure is traced.
    void Append(std::span<const ActivityRow> rows) const;

private:
    const Path m_path;
    const CStationTable& m_clients;
    const CStationTable& m_servers;
    const ServiceNames m_serviceNames;
};

}  // namespace ql

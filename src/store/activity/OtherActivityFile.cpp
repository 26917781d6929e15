/*
 * Turns activity rows into lines of text and appends them to one file in the data folder. Append
 * resolves the service, server and client of a row to names, quotes them and adds the two counts.
 * The station tables are held by reference, so they must outlive the object.
 */
#include "store/activity/OtherActivityFile.h"

#include "core/Trace.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

/// Names come from the network, and must neither end their field nor their line.
std::string Quoted(std::string_view text) {
    std::string field = "\"";
    for (const char character : text) {
        // A quote is doubled, so a"b is written as "a""b". The cast keeps bytes from 0x80 up,
        // which a signed char would make negative and so turn into spaces.
        if (character == '"') field += '"';
        field += static_cast<uint8_t>(character) < ' ' ? ' ' : character;
    }
    return field + '"';
}

}  // namespace

std::string GetActivityStationName(const ActivityStation& station, const CStationTable& table) {
    return station.id == kNoStation ? station.address.ToString() : table.GetNameById(station.id);
}

OtherActivityFile::OtherActivityFile(const Path& dataFolder, const CStationTable& clients, const CStationTable& servers,
                                     ServiceNames serviceNames)
    : m_path(dataFolder / "OtherAct.txt"),
      m_clients(clients),
      m_servers(servers),
      m_serviceNames(std::move(serviceNames)) {}

void OtherActivityFile::Append(std::span<const ActivityRow> rows) const {
    std::string lines;
    for (const ActivityRow& row : rows) {
        lines += Format("%s,%s,%s, %f, %f\r\n", Quoted(FormatServiceName(row.service, m_serviceNames)),
                        Quoted(GetActivityStationName(row.server, m_servers)),
                        Quoted(GetActivityStationName(row.client, m_clients)), static_cast<double>(row.packets),
                        static_cast<double>(row.bytes));
    }
    // The lines are joined beforehand, so a batch needs one open and one write.
    const File file = File::Open(m_path, File::Mode::Append);
    if (!file || !file.Write(AsBytes(lines))) TraceWrite("CStatTree - failed to write %s\r\n", m_path);
}

}  // namespace ql

// The bytes of each client, server or user, with a column for every protocol that has carried traffic.
#pragma once

#include "stats/traffic/TrafficList.h"
#include "store/tables/Traffic.h"

namespace ql {

struct StatRow {
    ListModelBase::Key key = 0;
    std::string name;
    const char* icon = nullptr;
    TrafficAmounts amounts{};
};

class CStatView final : public TrafficList<StatRow> {
public:
    enum class Kind { Clients, Servers, Users };

    CStatView(CKTAApp& app, Kind kind, QWidget* parent = nullptr);

    void OnCleared() override;

private:
    void TakeChanges() override;
    Changes<StatRow> StationChanges() const;
    Changes<StatRow> UserChanges() const;
    TrafficAmounts Totals() const;
    void HideProtocols();
    void ShowActiveProtocols();

    const Kind m_kind;
};

}  // namespace ql

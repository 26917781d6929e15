// The bytes of each client, server or user, with a column for every protocol that has carried traffic.
#pragma once

#include "stats/traffic/TrafficList.h"
#include "store/tables/Traffic.h"

namespace ql {

class CStationTable;
class CStatGraph;
enum class GraphChoice;

struct StatRow {
    ListModelBase::Key key = 0;
    std::string name;
    const char* icon = nullptr;
    TrafficAmounts amounts{};
};

class CStatView final : public TrafficList<StatRow> {
public:
    enum class Kind { Clients, Servers, Users };

    /// Clients and servers chart their figures in the graph; users have none.
    CStatView(CKTAApp& app, Kind kind, CStatGraph* graph = nullptr, QWidget* parent = nullptr);

    void OnCleared() override;
    bool HasGraph() const { return m_kind != Kind::Users; }
    /// Charts this list's figures in the content pane; nothing when there are none of the kind.
    void OpenGraph(CStatGraph& graph, GraphChoice choice);

private:
    void TakeChanges() override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QList<QAction*> AddStationCommands(CStatGraph& graph);
    QAction* AddGraph(CStatGraph& graph, GraphChoice choice, CommandSpec spec);
    const CStationTable& Table() const;
    std::vector<SessionType> ShownProtocols() const;
    bool IsStationChosen() const;
    Changes<StatRow> StationChanges() const;
    Changes<StatRow> UserChanges() const;
    TrafficAmounts Totals() const;
    void HideProtocols();
    void ShowActiveProtocols();

    const Kind m_kind;
    int m_chosenColumn = 0;
};

}  // namespace ql

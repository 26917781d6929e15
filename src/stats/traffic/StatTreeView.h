// The recent activity of the network: a row for each service used between a client and a server.
#pragma once

#include "stats/traffic/TrafficList.h"
#include "store/activity/Activity.h"

namespace ql {

class CStatTreeView final : public TrafficList<ActivityRow> {
public:
    explicit CStatTreeView(CKTAApp& app, QWidget* parent = nullptr);

private:
    void TakeChanges() override;
};

}  // namespace ql

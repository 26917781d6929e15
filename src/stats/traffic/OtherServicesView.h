// The bytes of each service that belongs to no followed protocol, and its share of them all.
#pragma once

#include "stats/traffic/TrafficList.h"
#include "store/activity/ServiceText.h"

namespace ql {

struct ServiceShare {
    ListModelBase::Key key = 0;
    ServiceKey service{};
    double bytes = 0;
};

class COtherServicesView final : public TrafficList<ServiceShare> {
public:
    explicit COtherServicesView(CKTAApp& app, QWidget* parent = nullptr);

private:
    static std::vector<Column<ServiceShare>> Columns(CKTAApp& app, const COtherServicesView* view);
    void TakeChanges() override;

    double m_total = 0;
};

}  // namespace ql

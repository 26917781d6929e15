// A line for each station that was seen to use a protocol for the first time, the newest on top.
#pragma once

#include "stats/LiveList.h"

namespace ql {

struct NewActivityLine {
    uint64_t number = 0;
    std::string text;
};

class CNewActivityPane final : public LiveList<NewActivityLine> {
public:
    explicit CNewActivityPane(CKTAApp& app, QWidget* parent = nullptr);

    void CopySelection() override;

private:
    void TakeChanges() override;
    void ClearLines();

    uint64_t m_lastNumber = 0;
};

}  // namespace ql

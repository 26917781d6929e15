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
    /// What Print puts on paper: a line with the time, an empty one, then the pane's lines from the top, or from the
    /// first to the last line of the selection.
    QStringList PrintedLines(bool selectionOnly) const;

private:
    void TakeChanges() override;
    void ClearLines();
    void Print();

    uint64_t m_lastNumber = 0;
};

}  // namespace ql

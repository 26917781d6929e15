// The Advanced page: the numeric tuning values, one at a time, each with its range and a hint.
#pragma once

#include "dialogs/options/OptionsPage.h"

class QLabel;
class QListWidget;

namespace ql {

class RowSpin;

class CAdvancedPage final : public OptionsPage {
public:
    explicit CAdvancedPage(CKTAApp& app);

    std::optional<QString> Refusal() override;
    void Store(PageStore& store) override;

private:
    void OnRowChanged(int row);
    /// Why the value typed for the row does not do, or nothing.
    std::optional<QString> RangeFault(int row) const;

    QListWidget* const m_list;
    RowSpin* const m_value;
    QLabel* const m_hint;
    std::vector<int64_t> m_initial;
    std::vector<int64_t> m_values;
    int m_row = 0;
};

}  // namespace ql

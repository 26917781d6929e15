// A row of seven check boxes, Monday to Sunday, that sets the days of a weekly schedule.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QAbstractButton;

namespace ql {

class DayButtons final : public QWidget {
public:
    /// Bit 0 is Monday.
    explicit DayButtons(uint8_t days, QWidget* parent = nullptr);

    uint8_t Days() const;

private:
    std::array<QAbstractButton*, 7> m_days{};
};

}  // namespace ql

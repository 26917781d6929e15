#include "controls/DayButtons.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace ql {
namespace {

constexpr std::array<const char*, 7> kDayNames{"&Mon", "&Tue", "&Wed", "T&hu", "&Fri", "S&at", "S&un"};

}  // namespace

DayButtons::DayButtons(uint8_t days, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins({});
    row->setSpacing(2);
    for (size_t day = 0; day < m_days.size(); ++day) {
        auto* button = new QToolButton;
        button->setText(kDayNames[day]);
        button->setCheckable(true);
        button->setChecked((days >> day & 1) != 0);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->addWidget(m_days[day] = button);
    }
    row->addStretch();
}

uint8_t DayButtons::Days() const {
    uint8_t days = 0;
    for (size_t day = 0; day < m_days.size(); ++day) {
        if (m_days[day]->isChecked()) days |= static_cast<uint8_t>(1 << day);
    }
    return days;
}

}  // namespace ql

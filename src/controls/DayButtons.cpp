#include "controls/DayButtons.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace ql {
namespace {

constexpr std::array<const char*, 7> kDayNames{"&Mon", "&Tue", "&Wed", "T&hu", "&Fri", "S&at", "S&un"};

}  // namespace

DayButtons::DayButtons(uint8_t days, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins({});
    for (size_t day = 0; day < m_days.size(); ++day) {
        // A tick shows which days are chosen in every palette, where a pressed button hardly differs.
        auto* box = new QCheckBox(kDayNames[day]);
        box->setChecked((days >> day & 1) != 0);
        row->addWidget(m_days[day] = box);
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

// The days and hours at which a rule is in force: a usual choice, or one's own.
#pragma once

#include <QWidget>

#include "rules/EffeTim.h"

class QLabel;
class QTimeEdit;

namespace ql {

class BitsInput;
class ChoiceInput;

class ScheduleInput final : public QWidget {
public:
    explicit ScheduleInput(const CEffeTim& time);

    CEffeTim Time() const;

private:
    void Show(const CEffeTim& time);
    void OnChoice();
    void OnDetail();

    ChoiceInput* const m_choice;
    BitsInput* const m_days;
    QTimeEdit* const m_start;
    QTimeEdit* const m_end;
    QLabel* const m_nextDay;
    QWidget* m_details = nullptr;
    bool m_showing = false;
};

}  // namespace ql

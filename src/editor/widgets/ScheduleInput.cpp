/*
 * Lets the user pick a usual schedule or set days and hours in detail fields, and keeps the two in
 * step. A new choice fills the fields through OnChoice() and Show(); an edited field selects the
 * matching choice through OnDetail(). Time() reads the fields alone, so Show() fills them even
 * when it hides them. Show() also reads the choice, which must therefore be set before it runs.
 */
#include "editor/widgets/ScheduleInput.h"

#include <QLabel>
#include <QScopedValueRollback>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "editor/widgets/FieldPanel.h"
#include "editor/widgets/Inputs.h"
#include "rules/edit/Wording.h"

namespace ql {
namespace {

// Bit n stands for kDayNames[n], as the constructor adds them: 0x1F covers the first five, 0x60
// the two after them.
constexpr uint8_t kWorkDays = 0x1F;
constexpr uint8_t kWeekend = 0x60;
constexpr uint16_t kHour = CEffeTim::kMinutesPerHour;

struct UsualTime {
    std::string_view name;
    CEffeTim time;
};
constexpr UsualTime kUsualTimes[] = {{"Always", {}},
                                     {"Office hours", {kWorkDays, 9 * kHour, 17 * kHour}},
                                     {"Nights", {CEffeTim::kEveryDay, 20 * kHour, 6 * kHour}},
                                     {"Weekends", {kWeekend}}};
constexpr int kAlways = 0;
// One past the last usual time, which is also the index ChoiceFor() gets when its search finds no
// match.
constexpr int kOtherTimes = std::size(kUsualTimes);

QTimeEdit* MinuteInput(const QString& name) {
    auto* edit = new QTimeEdit;
    edit->setObjectName(name);
    edit->setDisplayFormat("HH:mm");
    edit->setWrapping(true);
    return edit;
}

uint16_t MinuteOf(const QTimeEdit& edit) {
    return static_cast<uint16_t>(edit.time().hour() * kHour + edit.time().minute());
}

int ChoiceFor(const CEffeTim& time) {
    return static_cast<int>(std::ranges::find(kUsualTimes, time, &UsualTime::time) - std::begin(kUsualTimes));
}

}  // namespace

ScheduleInput::ScheduleInput(const CEffeTim& time)
    : m_choice(new ChoiceInput),
      m_days(new BitsInput(std::size(kDayNames))),
      m_start(MinuteInput("start")),
      m_end(MinuteInput("end")),
      m_nextDay(NoteLabel("of the next day")) {
    for (int choice = 0; choice < kOtherTimes; ++choice) m_choice->Add(kUsualTimes[choice].name, choice);
    m_choice->Add("Other days and hours", kOtherTimes);
    for (size_t day = 0; day < std::size(kDayNames); ++day) m_days->Add(FromUtf8(kDayNames[day]), 1U << day);
    m_nextDay->setWordWrap(false);
    m_details = InColumn({m_days, InRow({new QLabel("from"), m_start, new QLabel("to"), m_end, m_nextDay, nullptr})});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_choice);
    layout->addWidget(m_details);
    setFocusProxy(m_choice);

    m_choice->Set(ChoiceFor(time));
    // m_details has its parent by now; without one, showing it would open a separate window. The
    // handlers are connected afterwards, so this first filling calls neither.
    Show(time);
    connect(m_choice, &QComboBox::currentIndexChanged, this, &ScheduleInput::OnChoice);
    WatchInputs(*m_details, this, [this] { OnDetail(); });
}

CEffeTim ScheduleInput::Time() const {
    return {static_cast<uint8_t>(m_days->Bits()), MinuteOf(*m_start), MinuteOf(*m_end)};
}

void ScheduleInput::Show(const CEffeTim& time) {
    // The setters below can set off OnDetail(), which would judge a half-filled time and change
    // the choice.
    const QScopedValueRollback showing(m_showing, true);
    m_days->SetBits(time.weekDays);
    m_start->setTime({time.startMinute / kHour, time.startMinute % kHour});
    m_end->setTime({time.endMinute / kHour, time.endMinute % kHour});
    m_nextDay->setVisible(time.endMinute < time.startMinute);
    m_details->setVisible(m_choice->Get<int>() != kAlways);
}

void ScheduleInput::OnChoice() {
    const int choice = m_choice->Get<int>();
    Show(choice == kOtherTimes ? Time() : kUsualTimes[choice].time);
}

void ScheduleInput::OnDetail() {
    if (m_showing) return;
    const CEffeTim time = Time();
    // Otherwise OnChoice() could run and refill the fields during an edit.
    const QSignalBlocker quiet(m_choice);
    // The "Always" choice goes with hidden fields, so a time edited to that stays under the last
    // choice.
    m_choice->Set(time.IsAlways() ? kOtherTimes : ChoiceFor(time));
    m_nextDay->setVisible(time.endMinute < time.startMinute);
}

}  // namespace ql

#include "dialogs/options/AdvancedPage.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>

#include "app/KTAApp.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Options.h"

namespace ql {

/// Takes any number, so that one outside the row's range can be refused with a word; its steps stop at the range.
class RowSpin final : public QSpinBox {
public:
    RowSpin() { setRange(0, INT32_MAX); }
    void SetLimits(int minimum, int maximum) {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    void stepBy(int steps) override { setValue(std::clamp(value() + steps, m_minimum, m_maximum)); }

private:
    StepEnabled stepEnabled() const override {
        StepEnabled enabled = StepNone;
        if (value() > m_minimum) enabled |= StepDownEnabled;
        if (value() < m_maximum) enabled |= StepUpEnabled;
        return enabled;
    }
    int m_minimum = 0;
    int m_maximum = 0;
};

namespace {

constexpr const char* kSection = "Options";
constexpr int64_t kKilobyte = 1024;
constexpr int32_t kMaxTraceMegabytes = 200;

/// A value is an application option, a byte count shown in kB, or a setting of its own.
struct Row {
    StringEntry label;
    StringEntry hint;
    int level;
    int minimum;
    int maximum;
    Options::Number Options::*number = nullptr;
    Options::Size Options::*kilobytes = nullptr;
    const char* setting = nullptr;
    int32_t settingDefault = 0;
};

const Row kRows[] = {
    {Str::StatisticFrames, Str::StatisticFramesHint, 0, 1, 32767, &Options::statisticsFrames},
    {Str::StatisticsInterval, Str::StatisticsIntervalHint, 0, 15, 32767, &Options::statisticsIntervalMinutes},
    {Str::AutosaveInterval, Str::AutosaveIntervalHint, 0, 15, 32767, &Options::autosaveMinutes},
    {Str::SessionTimeout, Str::SessionTimeoutHint, 1, 1, 32767, &Options::sessionTimeoutMinutes},
    {Str::TraceFileSize, Str::TraceFileSizeHint, 2, 1, kMaxTraceMegabytes, {}, {}, "TraceFileSize", 32},
    {Str::MinDiskSpace, Str::MinDiskSpaceHint, 1, 1, 99, {}, {}, "MinDiskSpace", 7},
    {Str::MaxDroppedPackets, Str::MaxDroppedPacketsHint, 1, 1, 32767, {}, {}, "MaxDroppedPackets", 200},
    {Str::RefreshInterval, Str::RefreshIntervalHint, 0, 5, 32767, &Options::autoRefreshSeconds},
    {Str::MaxSmtpContent, Str::MaxSmtpContentHint, 0, 10, 4194303, {}, &Options::maxSmtpFragment},
    {Str::MaxPopContent, Str::MaxPopContentHint, 0, 10, 4194303, {}, &Options::maxPopFragment},
    {Str::MaxTcpBuffer, Str::MaxTcpBufferHint, 0, 1, 65536, &Options::maxBufferLength},
};

int64_t ValueOf(const Row& row, CKTAApp& app) {
    if (row.number) return app.GetOptions().*row.number;
    if (row.kilobytes) return (app.GetOptions().*row.kilobytes) / kKilobyte;
    return app.Settings().GetInt(kSection, row.setting, row.settingDefault);
}

}  // namespace

CAdvancedPage::CAdvancedPage(CKTAApp& app) : m_list(new QListWidget), m_value(new RowSpin), m_hint(PlainLabel()) {
    auto* listLabel = BuddyLabel("Value &for:", m_list);
    auto* valueLabel = BuddyLabel("&Value:", m_value);
    m_value->setGroupSeparatorShown(false);
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto* inFrame = new QVBoxLayout(frame);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_hint->setMinimumHeight(m_hint->fontMetrics().lineSpacing() * 4);
    inFrame->addWidget(m_hint);

    auto* grid = new QGridLayout(this);
    grid->addWidget(listLabel, 0, 0, 1, 2);
    grid->addWidget(m_list, 1, 0, 1, 2);
    grid->addWidget(valueLabel, 2, 0);
    grid->addWidget(m_value, 2, 1);
    grid->addWidget(frame, 3, 0, 1, 2);

    for (const Row& row : kRows) {
        m_initial.push_back(ValueOf(row, app));
        m_list->addItem(QText(row.label));
    }
    m_values = m_initial;
    connect(m_value, &QSpinBox::valueChanged, this, [this](int value) { m_values[size_t(m_row)] = value; });
    connect(m_list, &QListWidget::currentRowChanged, this, &CAdvancedPage::OnRowChanged);
    m_list->setCurrentRow(0);
    OnRowChanged(0);
}

std::optional<QString> CAdvancedPage::RangeFault(int index) const {
    const Row& row = kRows[index];
    const int64_t value = m_values[size_t(index)];
    if (value >= row.minimum && value <= row.maximum) return std::nullopt;
    return QString("Please enter a number between %1 and %2 for \"%3\".")
        .arg(row.minimum)
        .arg(row.maximum)
        .arg(QText(row.label));
}

void CAdvancedPage::OnRowChanged(int index) {
    if (index < 0) return;
    if (index != m_row) {
        if (const std::optional<QString> fault = RangeFault(m_row)) {
            const QSignalBlocker quiet(m_list);
            m_list->setCurrentRow(m_row);
            ShowWarning(this, *fault);
            m_value->setFocus();
            m_value->selectAll();
            return;
        }
    }
    m_row = index;
    const Row& row = kRows[index];
    m_value->SetLimits(row.minimum, row.maximum);
    const QSignalBlocker quiet(m_value);
    m_value->setValue(static_cast<int>(m_values[size_t(index)]));
    m_hint->setText(QText(row.hint));
}

std::optional<QString> CAdvancedPage::Refusal() {
    m_value->interpretText();
    const std::optional<QString> fault = RangeFault(m_row);
    if (fault) {
        m_value->setFocus();
        m_value->selectAll();
    }
    return fault;
}

void CAdvancedPage::Store(PageStore& store) {
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        const int64_t value = m_values[i];
        // A spin box clamps in silence, so rows the user left alone keep even a stored value outside the range.
        if (value == m_initial[i]) continue;
        if (row.level > 0) store.changes.Raise(static_cast<ChangeLevel>(row.level));
        if (row.number) store.options.*row.number = static_cast<int32_t>(value);
        if (row.kilobytes) store.options.*row.kilobytes = static_cast<uint32_t>(value * kKilobyte);
        if (row.setting) store.settings.push_back({kSection, row.setting, value});
    }
}

}  // namespace ql

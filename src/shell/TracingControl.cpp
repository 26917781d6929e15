#include "shell/TracingControl.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>

#include "app/KTAApp.h"
#include "controls/Icons.h"
#include "controls/LongWork.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Frame.h"

namespace ql {
namespace {

constexpr Duration kStatePoll = 200ms;

struct Look {
    StringEntry status;
    Tone light;
    StringEntry command;
    const char* commandIcon;
    Tone commandTone;
};

Look LookOf(TracingState state) {
    if (state == TracingState::Active) return {Str::TracingActive, Tone::Good, Str::PauseCommand, "pause", Tone::Plain};
    if (state == TracingState::Paused)
        return {Str::TracingPaused, Tone::Warning, Str::ResumeCommand, "start", Tone::Good};
    return {Str::TracingNotActive, Tone::Muted, Str::StartCommand, "start", Tone::Good};
}

}  // namespace

TracingControl::TracingControl(CKTAApp& app)
    : m_tracing(app.GetTracing()), m_viewing(app.IsViewing()), m_light(new QLabel), m_text(PlainLabel()) {
    m_text->setObjectName("tracingState");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(2);
    row->addWidget(m_light);
    row->addWidget(m_text);
    // Tracing also stops by itself, at the end of a capture file.
    startTimer(kStatePoll);
}

void TracingControl::Drive(QAction* startPause) {
    m_startPause = startPause;
    ShowState();
}

void TracingControl::OnStartPause() {
    if (m_tracing.State() != TracingState::Active) {
        StartTracing();
    } else if (Confirm(this, QText(Str::PauseQuestion))) {
        Run("Pausing the tracing...", &Tracing::Pause);
    }
}

bool TracingControl::StartTracing() {
    return Run("Starting the tracing...", &Tracing::StartTracing);
}

bool TracingControl::StopTracing() {
    return Run("Stopping the tracing...", &Tracing::StopTracing);
}

bool TracingControl::ApplyRules() {
    return Run("Applying the rules...", &Tracing::ApplyRules);
}

bool TracingControl::Run(const QString& label, void (Tracing::*operation)()) {
    // Named captures: GCC's vptr check misreads a this that a nested [&] takes from the enclosing lambda.
    Tracing& tracing = m_tracing;
    const bool done = ReportingErrors(this, [&] { RunLongWork(this, label, [&] { (tracing.*operation)(); }); });
    ShowState();
    return done;
}

void TracingControl::ShowState() {
    const TracingState state = m_tracing.State();
    if (std::exchange(m_shown, state) == state) return;
    const Look look = LookOf(state);
    m_light->setPixmap(Icon("dot", look.light).pixmap(QSize(16, 16), devicePixelRatioF()));
    m_text->setText(QText(m_viewing ? Str::ViewingMode : look.status));
    m_startPause->setText(QText(look.command));
    m_startPause->setIcon(Icon(look.commandIcon, look.commandTone));
}

}  // namespace ql

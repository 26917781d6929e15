#include "shell/TracingControl.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <cstdio>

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
    : m_tracing(app.GetTracing()),
      m_viewing(app.IsViewing()),
      m_unasked(app.GetCommandLine().automatic || app.GetCommandLine().test.has_value()),
      m_light(new QLabel),
      m_text(PlainLabel()) {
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
    const std::optional<Rereading> rereading = AskRereading();
    if (!rereading) return false;
    return Run("Starting the tracing...", [&](Tracing& tracing) { tracing.StartTracing(*rereading); });
}

std::optional<Rereading> TracingControl::AskRereading() {
    if (m_viewing || m_tracing.State() != TracingState::Stopped) return Rereading::LeaveOut;
    const std::vector<std::string> read = m_tracing.ReadToTheEnd();
    if (read.empty()) return Rereading::LeaveOut;
    const std::optional<Rereading> leaveOut =
        read.size() < m_tracing.Adapters().size() ? std::optional(Rereading::LeaveOut) : std::nullopt;
    QString files;
    for (const std::string& adapter : read) files += QString::fromStdString(adapter).section(u':', 1) + "\n";
    if (m_unasked) {
        std::fputs(qPrintable("Read into this workspace to the end before, and not read again:\n" + files), stderr);
        return leaveOut;
    }
    const QString question =
        (read.size() == 1 ? "This workspace has read the capture file to its end already:\n"
                          : "This workspace has read these capture files to their end already:\n") +
        files + "Reading again counts each of their sessions once more.\nRead again?";
    return Confirm(this, question) ? Rereading::ReadAgain : leaveOut;
}

bool TracingControl::StopTracing() {
    return Run("Stopping the tracing...", &Tracing::StopTracing);
}

bool TracingControl::ApplyRules() {
    return Run("Applying the rules...", &Tracing::ApplyRules);
}

bool TracingControl::Run(const QString& label, const std::function<void(Tracing&)>& operation) {
    // Named captures: GCC's vptr check misreads a this that a nested [&] takes from the enclosing lambda.
    Tracing& tracing = m_tracing;
    const bool done = ReportingErrors(this, [&] { RunLongWork(this, label, [&] { operation(tracing); }); });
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

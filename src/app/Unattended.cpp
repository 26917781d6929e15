#include "app/Unattended.h"

#include <cstdio>
#include <cstdlib>

#include "app/KTAApp.h"
#include "core/Format.h"

namespace ql {
namespace {

template <class... Arguments>
void Say(std::string_view format, const Arguments&... arguments) {
    std::fputs((Format(format, arguments...) + '\n').c_str(), stderr);
}

class Console final : public FrontEnd {
public:
    bool HasWindow() const override { return false; }

    void Post(Notice notice) override {
        if (const auto* box = get_if<notice::MessageBox>(&notice)) {
            Say("%s%s%s", box->text, box->detail.empty() ? "" : "\n", box->detail);
            if (box->fatal) m_failed = true;
        }
        if (holds_alternative<notice::WorkspaceSwitchDue>(notice)) m_switchDue = true;
        if (m_failed || holds_alternative<notice::CloseRequested>(notice) ||
            holds_alternative<notice::CaptureEnded>(notice)) {
            m_ended = true;
        }
        if (m_switchDue || m_ended) m_wake.Set();
    }

    /// Serves the scheduled switches until the end. False after a fatal failure.
    bool WaitForEnd(CKTAApp& app) {
        while (!m_ended) {
            m_wake.Wait(kForever);
            if (m_switchDue.exchange(false)) Switch(app);
        }
        return !m_failed;
    }

    bool HasSwitched() const { return m_switched; }

private:
    void Switch(CKTAApp& app) {
        try {
            if (!app.Workspaces().SwitchWorkspace()) return;
            m_switched = true;
            Say("Switched to the workspace %s", app.Data().workspace.Folder());
        } catch (const Error& error) {
            Say("%s", error.what());
        }
    }

    bool m_switched = false;
    Signal m_wake;
    std::atomic<bool> m_ended = false;
    std::atomic<bool> m_switchDue = false;
    std::atomic<bool> m_failed = false;
};

struct Totals {
    Totals() = default;
    explicit Totals(WorkspaceData& data)
        : sessions(data.trees.Sessions().LeafCount()),
          blocks(data.trees.Blocks().LeafCount()),
          alerts(data.alerts.Count()) {}

    size_t sessions = 0;
    size_t blocks = 0;
    size_t alerts = 0;
};

std::string Listed(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
}

}  // namespace

int RunUnattended(const Home& home, CommandLine line) {
    Console console;
    CKTAApp app(home, std::move(line), console);
    const Path& folder = app.Data().workspace.Folder();
    Totals before(app.Data());
    const size_t unwrittenBefore = app.Data().logs.UnwrittenLogs();
    if (app.IsViewing()) {
        Say("%s holds %u sessions, %u blocked, %u alerts.", folder, before.sessions, before.blocks, before.alerts);
        return EXIT_SUCCESS;
    }

    Tracing& tracing = app.GetTracing();
    const std::vector<std::string> readBefore = tracing.ReadToTheEnd();
    for (const std::string& adapter : readBefore) {
        Say("%s was read into the workspace %s to its end before; it is not read again.", adapter, folder);
    }
    bool endedWell = true;
    if (readBefore.size() < tracing.Adapters().size()) {
        tracing.StartTracing();
        Say("Tracing %s into the workspace %s", Listed(tracing.Traced()), folder);
        endedWell = console.WaitForEnd(app);
    }
    // The counts are then of the last workspace alone.
    if (console.HasSwitched()) before = Totals();
    const bool saved = app.ExitInstance();

    const Totals after(app.Data());
    const FrameCounts frames = app.GetEngine().grabber.GetFrameCounts();
    Say("%u frames read: %u analysed, %u filtered, %u damaged, %u dropped for overload.", frames.read, frames.analysed,
        frames.filtered, frames.damaged, frames.dropped);
    const uint64_t closedEarly = app.GetEngine().parserContext.closedForMemory;
    Say("%u sessions, %u blocked, %u alerts%s.", after.sessions - before.sessions, after.blocks - before.blocks,
        after.alerts - before.alerts,
        closedEarly == 0 ? "" : Format("; %u closed early to keep within the memory limit", closedEarly));
    const size_t unwritten = app.Data().logs.UnwrittenLogs() - unwrittenBefore;
    if (unwritten > 0) Say("%u sessions were not logged, or not whole.", unwritten);
    if (app.IsRecoveryOwed()) Say("The workspace is not yet whole: the next start recovers it again.");
    return endedWell && saved && unwritten == 0 && !app.IsRecoveryOwed() ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace ql

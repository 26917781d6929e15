#include "app/workspace/Saver.h"

#include <unistd.h>

#include <cstdlib>

#include "app/workspace/WorkspaceData.h"
#include "core/Notices.h"
#include "core/Options.h"
#include "platform/Error.h"

namespace ql {

Saver::Saver(WorkspaceData& data, Installation& installation, NoticeSink& notices, Duration finalPatience)
    : m_data(data), m_installation(installation), m_notices(notices), m_finalPatience(finalPatience) {}

Saver::~Saver() {
    // The save still uses the tables, which go with the program's other objects.
    if (m_final.Stop(kFinalSavePatience)) return;
    TraceWrite("The last save hangs; the program ends without it.\r\n");
    std::_Exit(EXIT_FAILURE);
}

void Saver::StartAutosave() {
    m_thread = StartThread("save", [this](const std::stop_token& stop) { SaveThreadProc(stop); });
}

void Saver::SaveThreadProc(const std::stop_token& stop) {
    TraceWrite("Save thread started. ID = %x\r\n", gettid());
    while (SleepFor(std::chrono::minutes(std::max(m_data.options.autosaveMinutes.load(), 1)), stop)) {
        Save(DataStatus::Unsaved);
    }
}

bool Saver::Save(DataStatus status) {
    const std::lock_guard lock(m_mutex);
    const bool saved = Attempt([this] { m_data.Save(m_data.workspace.LogFolder()); });
    WriteStatus(saved ? status : DataStatus::Unsaved);
    return saved;
}

bool Saver::FinalSave(DataStatus status) {
    m_final = StartThread("last save", [this, status](const std::stop_token&) { m_finallySaved = Save(status); });
    if (m_final.Stop(m_finalPatience)) return m_finallySaved;

    const std::lock_guard lock(m_statusMutex);
    m_gaveUp = true;
    m_installation.WriteDataStatus(DataStatus::Unsaved);
    TraceWrite("The last save did not end within %g seconds; the next start recovers the workspace.\r\n",
               std::chrono::duration<double>(m_finalPatience).count());
    return false;
}

void Saver::WriteStatus(DataStatus status) {
    const std::lock_guard lock(m_statusMutex);
    if (!m_gaveUp) m_installation.WriteDataStatus(status);
}

bool Saver::SaveList(const SavedTable& list) {
    const std::lock_guard lock(m_mutex);
    return Attempt([&] { SaveTable(list, m_data.workspace.LogFolder()); });
}

bool Saver::Attempt(const std::function<void()>& save) {
    try {
        if (!m_data.workspace.IsViewing()) save();
        return true;
    } catch (const Error& error) {
        const bool diskFull = dynamic_cast<const DiskFull*>(&error) != nullptr;
        m_notices.Post(
            notice::MessageBox{.severity = notice::MessageBox::Severity::Error,
                               .text = diskFull ? "Error saving files - not enough disk space" : "Error saving files",
                               .detail = error.what()});
        return false;
    }
}

}  // namespace ql

#include "app/workspace/Saver.h"

#include <unistd.h>

#include "app/workspace/WorkspaceData.h"
#include "core/Notices.h"
#include "core/Options.h"
#include "platform/Error.h"

namespace ql {

Saver::Saver(WorkspaceData& data, Installation& installation, NoticeSink& notices)
    : m_data(data), m_installation(installation), m_notices(notices) {}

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
    m_installation.WriteDataStatus(saved ? status : DataStatus::Unsaved);
    return saved;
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

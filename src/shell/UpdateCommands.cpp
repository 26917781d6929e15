// The frame's side of the subscription updates: it picks the program, lets the operator judge one without a
// signature, and tells what the update did.
#include <QFileDialog>

#include "app/KTAApp.h"
#include "controls/LongWork.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Update.h"
#include "shell/FrameCommands.h"
#include "shell/MainFrame.h"
#include "shell/PaneArea.h"

namespace ql {
namespace {

QString OutcomeText(UpdateOutcome outcome) {
    switch (outcome) {
        case UpdateOutcome::Rules:
            return QText(Str::RulesUpdated);
        case UpdateOutcome::UrlList:
            return QText(Str::UrlListUpdated);
        case UpdateOutcome::VirusLibrary:
            return QText(Str::VirusLibraryUpdated);
        case UpdateOutcome::Failed:
            break;
    }
    return QText(Str::UpdateFailed);
}

}  // namespace

void CMainFrame::RunUpdate() {
    ProgramUpdate& update = m_app.Update();
    const QString chosen = QFileDialog::getOpenFileName(
        this, QText(Str::SelectUpdateTitle), QString::fromStdString((update.Folder().parent_path()).string()), {},
        nullptr, QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    if (chosen.isEmpty()) return;
    std::optional<UpdateProgram> program;
    if (!ReportingErrors(this, [&] { program.emplace(update.Prepare(chosen.toStdString())); })) return;
    if (!program->IsSigned() &&
        !Confirm(this, QString::fromStdString(
                           Format("No key is set to check the signature of the update program %s.\nIts SHA-256 is\n%s\n"
                                  "Run it only if that is the digest that its publisher gave. Run it?",
                                  chosen.toStdString(), program->Sha256())))) {
        return;
    }
    std::optional<UpdateOutcome> outcome;
    const bool ran =
        ReportingErrors(this, [&] { RunLongWork(this, "Updating...", [&] { outcome = update.Run(*program); }); });
    m_commands->Update();
    if (!ran) return;
    if (m_panes) m_panes->RefreshTreePane();
    if (*outcome == UpdateOutcome::Failed) return ShowError(this, OutcomeText(*outcome));
    ShowInformation(this, OutcomeText(*outcome));
}

}  // namespace ql

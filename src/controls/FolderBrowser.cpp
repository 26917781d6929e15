/*
 * Runs a Qt folder dialog in a loop until a usable folder is chosen or the user cancels.
 */
#include "controls/FolderBrowser.h"

#include <QFileDialog>
#include <QTemporaryFile>

#include "controls/MessageBoxes.h"

namespace ql {
namespace {

// Tries a real write, since permission flags alone may not tell. QTemporaryFile fills in the X's
// with a unique name and removes the file when the probe goes out of scope.
bool CanWriteIn(const QString& folder) {
    QTemporaryFile probe(folder + "/QZ3XXXXXX");
    return probe.open() && probe.write("0", 1) == 1 && probe.flush();
}

}  // namespace

std::optional<Path> BrowseForFolder(QWidget* owner, const QString& title, const Path& start, FolderUse use) {
    QFileDialog browser(owner, title, QString::fromStdString(start.string()));
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly);
    browser.setOption(QFileDialog::DontUseNativeDialog);
    // ReadOnly takes away New Folder and renaming.
    browser.setOption(QFileDialog::ReadOnly, use == FolderUse::Read);
    browser.setAcceptMode(QFileDialog::AcceptOpen);
    while (browser.exec() == QDialog::Accepted && !browser.selectedFiles().isEmpty()) {
        const QString chosen = browser.selectedFiles().constFirst();
        if (use == FolderUse::Read || CanWriteIn(chosen)) return Path(chosen.toStdString()).lexically_normal();
        // After the message the loop runs the same dialog again.
        ShowError(&browser, "No file can be made in this folder:\n" + chosen);
    }
    return std::nullopt;
}

}  // namespace ql

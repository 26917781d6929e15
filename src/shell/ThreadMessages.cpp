#include "shell/ThreadMessages.h"

#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"

namespace ql {
namespace {

QMessageBox::Icon IconOf(notice::MessageBox::Severity severity) {
    using enum notice::MessageBox::Severity;
    return severity == Error     ? QMessageBox::Critical
           : severity == Warning ? QMessageBox::Warning
                                 : QMessageBox::Information;
}

}  // namespace

QMessageBox* ThreadMessages::Show(const notice::MessageBox& message) {
    std::erase_if(m_open, [](const auto& entry) { return !entry.second || entry.second->isHidden(); });
    QPointer<QMessageBox>& box = m_open[message.text];
    if (box) return box;

    box = MakeMessageBox(m_owner, IconOf(message.severity), DisplayText(message.text));
    box->setDetailedText(DisplayText(message.detail));
    box->setEscapeButton(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return box;
}

void ThreadMessages::CloseAll() {
    for (const auto& [text, box] : std::exchange(m_open, {})) {
        if (box) box->reject();
    }
}

}  // namespace ql

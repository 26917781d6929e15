#include "views/mail/MailChild.h"

#include <QPrinter>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/text/CodePage.h"
#include "views/mail/MailView.h"

namespace ql {

MailChild::MailChild(SessionLogFolder& logs, bool news, QWidget* parent)
    : ContentChild(parent), m_view(new CMailView(logs, news)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_view);
    m_view->SetMoreMenu([this] { return PaneMenu(); });
    connect(m_view, &CMailView::LoadFailed, this, [this] { FallBack(); });
}

bool MailChild::CanDo(EditCommand command) const {
    switch (command) {
        case EditCommand::Copy:
            return m_view->HasSelection();
        case EditCommand::SelectAll:
        case EditCommand::Find:
        case EditCommand::Print:
        case EditCommand::PrintPreview:
            return true;
        default:
            return false;
    }
}

void MailChild::Do(EditCommand command) {
    if (command == EditCommand::Copy) m_view->CopySelection();
    if (command == EditCommand::SelectAll) m_view->SelectAll();
    if (command == EditCommand::Find) m_view->Find();
}

bool MailChild::ShowLog(SessionFile& /*log*/, const ShownLog& shown) {
    // A fetched message stands in the log as it was sent; the others end with the dot line of their protocol.
    const MailFraming framing =
        SessionType{shown.code.Protocol()} == SessionType::Imap ? MailFraming::None : MailFraming::Protocol;
    return m_view->ShowFromSessionFile(shown.log, SystemCodePage(), framing);
}

void MailChild::ClearContent() {
    m_view->ClearContent();
}

bool MailChild::IsBuilding() const {
    return m_view->IsBuilding();
}

void MailChild::Print(QPrinter& printer) {
    QTextDocument document;
    document.setPlainText(m_view->HeaderRows().join('\n') + "\n\n" + m_view->BodyText());
    document.print(&printer);
}

void MailChild::SetTextFont(const QFont& font) {
    m_view->SetTextFont(font);
}

std::optional<int> MailChild::ZoomLevel() const {
    if (!m_view->IsShowingHtml()) return std::nullopt;
    return m_view->Zoom();
}

void MailChild::SetZoom(int level) {
    m_view->SetZoom(level);
}

std::unique_ptr<ContentChild> MakeMessageView(SessionLogFolder& logs, PaneKind kind, QWidget* parent) {
    if (kind != PaneKind::Mail && kind != PaneKind::News) return nullptr;
    return std::make_unique<MailChild>(logs, kind == PaneKind::News, parent);
}

}  // namespace ql

#include "stats/findings/AlertDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include "controls/Icons.h"
#include "controls/PlainText.h"

namespace ql {
namespace {

constexpr QSize kSize{420, 200};
constexpr QPoint kCascadeStep{28, 28};
constexpr int kIconSide = 32;
constexpr int kSenderWidth = 250;

QLabel* MakeSenderLabel(std::string_view sender) {
    QLabel* label = PlainLabel();
    const QString name = sender.empty() ? "Unknown Alert" : DisplayLine(sender);
    label->setText("Sent by: \"" + label->fontMetrics().elidedText(name, Qt::ElideRight, kSenderWidth) + '"');
    return label;
}

QLabel* MakeHeading(const QString& text) {
    QLabel* label = PlainLabel(text);
    QFont bold;
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

}  // namespace

void CAlertDlg::Open(std::string_view message, std::string_view sender, QWidget* owner) {
    const CAlertDlg* newest = All().value(All().size() - 1);
    auto* popUp = new CAlertDlg(message, sender, owner);
    popUp->m_number = newest ? newest->m_number + 1 : 0;
    popUp->move(popUp->PlaceAfter(newest));
    popUp->show();
    popUp->activateWindow();
}

QList<CAlertDlg*> CAlertDlg::All() {
    QList<CAlertDlg*> open;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* popUp = qobject_cast<CAlertDlg*>(window); popUp && popUp->isVisible()) open << popUp;
    }
    std::ranges::sort(open, {}, &CAlertDlg::m_number);
    return open;
}

void CAlertDlg::CloseAll() {
    for (CAlertDlg* popUp : All()) popUp->close();
}

CAlertDlg::CAlertDlg(std::string_view message, std::string_view sender, QWidget* owner)
    : QFrame(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Quenderlane-3 Alert Message");
    setFrameShape(Box);
    resize(kSize);

    auto* icon = new QLabel;
    icon->setPixmap(Icon("alert", Tone::Warning).pixmap(kIconSide));

    auto* closeButton = new QToolButton;
    closeButton->setIcon(Icon("close"));
    closeButton->setText("Close");
    closeButton->setToolTip("Close (with Shift: all alerts)");
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, &CAlertDlg::OnCloseButton);

    auto* text = new QPlainTextEdit(DisplayText(message));
    text->setReadOnly(true);
    text->setContextMenuPolicy(Qt::PreventContextMenu);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1);
    grid->addWidget(MakeHeading(windowTitle()), 0, 1);
    grid->addWidget(MakeSenderLabel(sender), 1, 1);
    grid->addWidget(closeButton, 0, 2, 2, 1, Qt::AlignTop);
    grid->addWidget(text, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    closeButton->setFocus();
}

QPoint CAlertDlg::PlaceAfter(const CAlertDlg* newest) const {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect desktop = (newest ? newest->screen() : screen())->availableGeometry();
    if (!newest && owner && owner->isMinimized()) return desktop.topLeft();

    QRect place = rect();
    place.moveCenter(owner ? owner->geometry().center() : desktop.center());
    if (newest) place.moveTopLeft(newest->pos() + kCascadeStep);
    return desktop.contains(place) ? place.topLeft() : desktop.topLeft();
}

void CAlertDlg::OnCloseButton() {
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier) return CloseAll();
    close();
}

void CAlertDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) windowHandle()->startSystemMove();
}

void CAlertDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape && event->key() != Qt::Key_Return) return QFrame::keyPressEvent(event);
    OnCloseButton();
}

}  // namespace ql

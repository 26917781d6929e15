/*
 * Builds a popup frame from an icon, an optional bold title and a form of label and value rows.
 * Show does it all in one call: it fills the layouts, sizes the frame, places it on the screen and
 * shows it. The rows live only in m_form, from which Text reads them back.
 */
#include "controls/InfoPopup.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QToolTip>

#include "controls/PlainText.h"

namespace ql {
namespace {

constexpr int kIconSize = 32;
constexpr int kMargin = 8;

}  // namespace

// A popup window also closes on a click outside it, and closing deletes it. The pointer from Show
// is therefore good only while the popup is open.
InfoPopup::InfoPopup(QWidget* owner) : QFrame(owner, Qt::Popup), m_form(new QFormLayout) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(StyledPanel);
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);
    setFont(QToolTip::font());
}

InfoPopup* InfoPopup::Show(QWidget* owner, QPoint globalPosition, const QIcon& icon, const QString& title,
                           const QList<std::pair<QString, QString>>& lines) {
    auto* popup = new InfoPopup(owner);
    auto* row = new QHBoxLayout(popup);
    row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    row->setSpacing(kMargin);
    auto* picture = new QLabel;
    picture->setPixmap(icon.pixmap(kIconSize));
    row->addWidget(picture, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    row->addLayout(column);
    if (!title.isEmpty()) {
        QLabel* heading = PlainLabel(title);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        column->addWidget(heading);
    }
    popup->m_form->setLabelAlignment(Qt::AlignLeft);
    popup->m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Stored texts end their lines either way; a label breaks only at the line feed.
    for (const auto& [label, value] : lines) {
        popup->m_form->addRow(PlainLabel(label), PlainLabel(QString(value).replace("\r\n", "\n")));
    }
    column->addLayout(popup->m_form);
    // PlaceAt reads width() and height(), so the final size has to be set first.
    popup->adjustSize();
    popup->PlaceAt(globalPosition);
    popup->show();
    return popup;
}

// One line for each row, label and value with a space between; the title is not part of it. A cell
// without a label widget counts as empty text.
QString InfoPopup::Text() const {
    QStringList lines;
    for (int row = 0; row < m_form->rowCount(); ++row) {
        const auto textAt = [this, row](QFormLayout::ItemRole role) {
            QLayoutItem* item = m_form->itemAt(row, role);
            auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
            return label ? label->text() : QString();
        };
        lines << textAt(QFormLayout::LabelRole) + " " + textAt(QFormLayout::FieldRole);
    }
    return lines.join('\n');
}

/// At the mouse, moved left and up as far as it takes to lie wholly on the screen.
void InfoPopup::PlaceAt(QPoint globalPosition) {
    // There is no screen at a point outside all of them, so the primary one steps in.
    const QScreen* screen = QGuiApplication::screenAt(globalPosition);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    QPoint corner = globalPosition;
    // On a screen from 0 to 1919 a popup 300 wide asked for at 1800 moves to 1920 - 300 = 1620.
    // The outer max wins when the popup is wider than the room, which keeps its left edge in view.
    corner.setX(std::max(room.left(), std::min(corner.x(), room.right() + 1 - width())));
    corner.setY(std::max(room.top(), std::min(corner.y(), room.bottom() + 1 - height())));
    move(corner);
}

// The key is used up by closing and goes no further.
void InfoPopup::keyPressEvent(QKeyEvent*) {
    close();
}

void InfoPopup::mousePressEvent(QMouseEvent*) {
    close();
}

}  // namespace ql

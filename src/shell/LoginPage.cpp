#include "shell/LoginPage.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "core/strings/App.h"

namespace ql {

LoginPage::LoginPage(QAction* logOn, QWidget* parent) : QWidget(parent) {
    auto* logo = new QLabel;
    logo->setPixmap(Icon("quenderlane").pixmap(QSize(96, 96), devicePixelRatioF()));

    auto* name = m_name = PlainLabel(QText(Str::ProductName));
    QFont large = font();
    large.setPointSizeF(large.pointSizeF() * 2.2);
    name->setFont(large);

    auto* hint = m_hint = PlainLabel("Log on to see the sessions, statistics and alerts.");
    hint->setForegroundRole(QPalette::PlaceholderText);

    auto* button = m_button = new QPushButton(logOn->text());
    button->setAutoDefault(true);
    button->setMinimumSize(button->sizeHint() * 1.4);
    connect(button, &QPushButton::clicked, logOn, &QAction::trigger);
    setFocusProxy(button);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(2);
    for (QWidget* widget : QWidgetList{logo, name, hint, button}) column->addWidget(widget, 0, Qt::AlignHCenter);
    column->addStretch(3);
}

int LoginPage::Ask(QDialog& dialog) {
    m_hint->hide();
    m_button->hide();
    layout()->activate();
    dialog.adjustSize();
    const QPoint below = m_name->mapToGlobal(QPoint(m_name->width() / 2, m_name->height()));
    dialog.move(below.x() - dialog.width() / 2, below.y() + layout()->spacing());
    const int answer = dialog.exec();
    m_hint->show();
    m_button->show();
    return answer;
}

}  // namespace ql

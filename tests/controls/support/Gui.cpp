#include "controls/support/Gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <map>

namespace ql::test {
namespace {

QString Bare(QString text) {
    return text.remove('&').remove("...").trimmed();
}

QAction* Among(const QList<QAction*>& actions, const QString& text) {
    const auto found = std::ranges::find(actions, Bare(text), [](QAction* action) { return Bare(action->text()); });
    return found == actions.end() ? nullptr : *found;
}

QString Describe(const QDialog& dialog) {
    const auto* box = qobject_cast<const QMessageBox*>(&dialog);
    return box ? box->text() : dialog.windowTitle();
}

}  // namespace

bool WaitFor(const std::function<bool()>& condition, Duration patience) {
    return QTest::qWaitFor(condition, static_cast<int>(patience.count()));
}

void Present(QWidget& window) {
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

QAction* FindAction(const QWidget& within, const QString& text) {
    return Among(within.actions() + within.findChildren<QAction*>(), text);
}

void ClickButton(const QWidget& within, const QString& text) {
    for (QAbstractButton* button : within.findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || Bare(button->text()) != Bare(text)) continue;
        return QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    ADD_FAILURE() << "There is no button " << text.toStdString();
}

void ClickRow(QAbstractItemView& view, const QModelIndex& index, Qt::KeyboardModifiers modifiers) {
    view.scrollTo(index);
    const QRect visible = view.visualRect(index) & view.viewport()->rect();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, visible.center());
}

void ClickHeader(QTreeView& view, int column) {
    QHeaderView& header = *view.header();
    const QPoint middle(header.sectionViewportPosition(column) + header.sectionSize(column) / 2, header.height() / 2);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, middle);
}

bool ChooseFromContextMenu(QWidget& view, const QString& text, QPoint at) {
    bool done = false;
    bool chosen = false;
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QAction* action = Among(menu->actions(), text);
            chosen = action && action->isEnabled();
            menu->setActiveAction(action);
            QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
        }
        done = true;
    });
    const auto* scrolling = qobject_cast<QAbstractScrollArea*>(&view);
    QWidget* target = scrolling ? scrolling->viewport() : &view;
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    return WaitFor([&] { return done; }) && chosen;
}

QStringList ColumnTexts(const QAbstractItemModel& model, int column, const QModelIndex& parent) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(parent); ++row) texts << model.index(row, column, parent).data().toString();
    return texts;
}

namespace {

/// The underlined letter of a text, or 0.
QChar MnemonicOf(const QString& text) {
    for (qsizetype at = text.indexOf('&'); at >= 0 && at + 1 < text.size(); at = text.indexOf('&', at + 2)) {
        if (text[at + 1] != '&') return text[at + 1].toLower();
    }
    return {};
}

}  // namespace

QStringList MnemonicClashes(const QWidget& window) {
    std::map<QChar, QStringList> owners;
    const auto note = [&](const QWidget& widget, const QString& text) {
        if (widget.window() != &window || !widget.isVisible()) return;
        if (const QChar letter = MnemonicOf(text); !letter.isNull()) owners[letter] << text;
    };
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) note(*button, button->text());
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->buddy()) note(*label, label->text());
    }
    for (const QGroupBox* group : window.findChildren<QGroupBox*>()) {
        if (group->isCheckable()) note(*group, group->title());
    }
    for (const QTabBar* tabs : window.findChildren<QTabBar*>()) {
        for (int tab = 0; tab < tabs->count(); ++tab) note(*tabs, tabs->tabText(tab));
    }
    QStringList clashes;
    for (const auto& [letter, texts] : owners) {
        if (texts.size() > 1) clashes << QString(letter) + ": " + texts.join(" / ");
    }
    return clashes;
}

QStringList BareMnemonics(const QWidget& window) {
    QStringList bare;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->window() != &window || !label->isVisible() || label->buddy()) continue;
        static const QRegularExpression mark("(^|[^&])&[[:alnum:]]");
        if (label->textFormat() != Qt::RichText && label->text().contains(mark)) bare << label->text();
    }
    return bare;
}

bool InkedSurface(QAbstractItemView& view) {
    const QImage surface = view.viewport()->grab().toImage();
    const QRgb ground = surface.pixel(0, surface.height() - 1);
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            if (surface.pixel(x, y) != ground) return true;
        }
    }
    return false;
}

void Screenshot(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("QL_SCREENSHOTS");
    if (folder.isEmpty()) return;
    // As the user would see it: after the layouts have caught up with the last change.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.grab().save(folder + '/' + name + ".png");
}

DialogAnswers::DialogAnswers() {
    // Queued, because a timer does not fire again while its own call is still answering a dialog.
    QObject::connect(
        &m_timer, &QTimer::timeout, &m_timer, [this] { Poll(); }, Qt::QueuedConnection);
    m_timer.start(10ms);
}

DialogAnswers::~DialogAnswers() {
    EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " expected dialogs never came";
}

void DialogAnswers::Expect(std::function<void(QDialog&)> answer) {
    m_answers.push_back(std::move(answer));
}

void DialogAnswers::ExpectBox(const QString& text, QMessageBox::StandardButton answer) {
    Expect([=](QDialog& dialog) {
        EXPECT_TRUE(Describe(dialog).contains(text)) << Describe(dialog).toStdString();
        const auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_TRUE(box && box->button(answer));
        QTest::mouseClick(box->button(answer), Qt::LeftButton);
    });
}

void DialogAnswers::Poll() {
    const QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || m_open.contains(dialog) || dialog->objectName() == "progress") return;
    // A dialog may open another as soon as it is shown, such as a list that opens one of its rows: the one in front
    // after a whole poll is the one to answer.
    if (std::exchange(m_seen, dialog) != dialog) return;
    m_seen = nullptr;
    if (m_answers.empty()) {
        ADD_FAILURE() << "Unexpected dialog: " << Describe(*dialog).toStdString();
        return dialog->reject();
    }
    const auto answer = std::move(m_answers.front());
    m_answers.pop_front();
    m_open.push_back(dialog);
    answer(*dialog);
    m_open.pop_back();
    if (dialog && dialog->isVisible()) {
        ADD_FAILURE() << "The answer left open: " << Describe(*dialog).toStdString();
        dialog->reject();
    }
}

}  // namespace ql::test

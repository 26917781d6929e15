#include "controls/ScreenFit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "controls/support/Gui.h"

namespace ql::test {
namespace {

/// A form of that many fields, with its buttons in a row beside a note, as the rule forms have them.
struct Form : QDialog {
    explicit Form(int fields) {
        auto* column = new QVBoxLayout(this);
        for (int i = 0; i < fields; ++i) column->addWidget(new QLineEdit(QString("field %1").arg(i)));
        auto* foot = new QHBoxLayout;
        foot->addWidget(new QLabel("A note"), 1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        foot->addWidget(buttons);
        column->addLayout(foot);
    }

    QRect Inside(const QWidget& control) const { return {control.mapToGlobal(QPoint(0, 0)), control.size()}; }
};

TEST(ScreenFit, ADialogTallerThanTheScreenScrollsItsFieldsAndKeepsItsButtonsInSight) {
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    const QRect room = screen - kFrameAllowance;
    const auto fits = [&](const QWidget& window) {
        return window.width() <= room.width() && window.height() <= room.height() && screen.contains(window.geometry());
    };
    Form form(60);
    ASSERT_GT(form.sizeHint().height(), room.height()) << "the form must not fit as it is";
    form.show();
    ASSERT_TRUE(WaitFor([&] { return form.isVisible(); }));
    QApplication::processEvents();

    EXPECT_TRUE(fits(form)) << form.width() << "x" << form.height();
    auto* scroller = form.findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        EXPECT_TRUE(form.geometry().contains(form.Inside(*button))) << button->text().toStdString();
        EXPECT_FALSE(scroller->isAncestorOf(button));
    }
    EXPECT_TRUE(scroller->isAncestorOf(form.findChildren<QLineEdit*>().back()));
    EXPECT_FALSE(scroller->isAncestorOf(form.findChild<QLabel*>())) << "the note stays with the buttons";

    // Growing by itself later, it is held within the screen again; a dialog that fits is left as it is.
    form.resize(form.width(), room.height() * 2);
    QApplication::processEvents();
    EXPECT_TRUE(fits(form));
    Form small(3);
    small.show();
    QApplication::processEvents();
    EXPECT_EQ(small.findChild<QScrollArea*>(), nullptr);
    EXPECT_EQ(small.size(), small.sizeHint());
}

}  // namespace
}  // namespace ql::test

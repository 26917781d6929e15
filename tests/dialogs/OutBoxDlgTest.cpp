/*
 * Scripts an answer for the outbox dialog before the blocking call that shows it, so the queued
 * handler acts on the live window. The first test presses OK and reads the settings back; the
 * second walks the focus with Tab and cancels.
 */
#include "dialogs/OutBoxDlg.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

#include "controls/ListView.h"
#include "controls/support/Gui.h"
#include "outbox/OutBox.h"
#include "support/TestHome.h"

namespace ql::test {
namespace {

TEST(OutBoxDlg, ShowsWhatWaitsAndStoresTheSettings) {
    TestHome home;
    // Declared before the outbox, so it is destroyed after it and the reference held by the
    // waiting call stays valid.
    Signal release;
    COutBox outbox(home.settings);
    // Blocks until release is set, 20 seconds at most, which keeps work waiting while the dialog
    // is open.
    outbox.AddCall("<b>slow</b>", [&] { release.Wait(20s); });
    outbox.AddCall("<b>slow</b>", [] {});

    DialogAnswers dialogs;
    dialogs.Expect([](QDialog& dialog) {
        EXPECT_TRUE(ColumnTexts(*dialog.findChild<ListView*>()->model(), 0).contains("<b>slow</b>"));
        dialog.findChild<QSpinBox*>()->setValue(2);
        dialog.findChild<QLineEdit*>({}, Qt::FindDirectChildrenOnly)->setText("/dev/ttyUSB0");
        Screenshot(dialog, "outbox");
        ClickButton(dialog, "OK");
    });
    ShowOutBoxSettings(outbox, nullptr);
    release.Set();

    // A second COutBox built on the same settings shows that the values were stored, not just held
    // by the first one.
    const OutboxSettings stored = COutBox(home.settings).GetSettings();
    EXPECT_EQ(stored.retries, 2);
    EXPECT_EQ(stored.modemDevice, "/dev/ttyUSB0");
}

TEST(OutBoxDlg, TabGoesDownTheWindow) {
    TestHome home;
    COutBox outbox(home.settings);
    DialogAnswers dialogs;
    dialogs.Expect([](QDialog& dialog) {
        Present(dialog);
        dialog.findChild<ListView*>()->setFocus();
        QStringList visited;
        for (int step = 0; step < 4; ++step) {
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
            visited << dialog.focusWidget()->metaObject()->className();
        }
        EXPECT_EQ(visited, QStringList({"QSpinBox", "QSpinBox", "QLineEdit", "QPushButton"}));
        ClickButton(dialog, "Cancel");
    });
    ShowOutBoxSettings(outbox, nullptr);
    EXPECT_TRUE(dialogs.AllAnswered());
}

}  // namespace
}  // namespace ql::test

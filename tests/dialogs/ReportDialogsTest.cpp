/*
 * Ticks two day boxes in the schedule dialog, presses OK and compares the stored day mask with the
 * one read beforehand.
 */
#include "dialogs/ReportDialogs.h"

#include <gmock/gmock.h>

#include <QCheckBox>

#include "controls/support/AppFixture.h"

namespace ql::test {
namespace {

using ReportDialogsTest = AppFixture;

TEST_F(ReportDialogsTest, TheScheduleStoresTheDaysThatAreTicked) {
    const uint8_t before = ReadSchedule(app.Settings(), app.Reports().GetHome()).days;
    CReportScheduleDlg dialog(app.Settings(), app.Reports().GetHome(), nullptr);
    Present(dialog);
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box->text() == "&Mon" || box->text() == "&Fri") QTest::mouseClick(box, Qt::LeftButton);
    }
    ClickButton(dialog, "OK");
    // A click toggles its box, so the expectation holds whatever was stored: 0b0'0001 before
    // becomes 0b1'0000 after.
    EXPECT_EQ(ReadSchedule(app.Settings(), app.Reports().GetHome()).days, before ^ 0b1'0001);
}

}  // namespace
}  // namespace ql::test

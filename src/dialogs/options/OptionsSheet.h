// The options sheet: one tab for each page that the page mask names, OK, Cancel and Apply.
#pragma once

#include <QDialog>
#include <functional>

#include "app/OptionChanges.h"

class QTabWidget;

namespace ql {

class CKTAApp;
class OptionsPage;

enum OptionsPageMask : uint16_t {
    kNetworkPage = 0x0001,
    kPreferencesPage = 0x0002,
    kAdvancedPage = 0x0004,
    kHelpersPage = 0x0008,
    kBlockPage = 0x0010,
    kEmailPage = 0x0020,
    kTelematePage = 0x0040,
    kWebTrendsPage = 0x0080,
    kCommunicationsPage = 0x0100,
    kAllOptionsPages = 0xFFFF,
};

class COptionsSheet final : public QDialog {
public:
    COptionsSheet(CKTAApp& app, uint16_t pageMask, QWidget* parent);

    /// What OK and Apply have stored so far.
    const OptionChanges& Changes() const { return m_changes; }
    QTabWidget* Tabs() const { return m_tabs; }

private:
    void accept() override;
    /// False when a page refused, or the settings could not be written; the sheet then stays open.
    bool Apply();
    void OnTabChanged(int index);

    CKTAApp& m_app;
    QTabWidget* const m_tabs;
    std::vector<OptionsPage*> m_pages;
    OptionChanges m_changes;
    int m_shownTab = 0;
};

/// What the window around the sheet does while the changes are put in force.
struct SheetWindow {
    std::function<void()> beforeClear;
    /// After a restart of tracing, or a clearing.
    std::function<void(bool cleared)> afterWork;
};

/// Runs the sheet, and then asks and does what the applied changes need, whether it was closed with OK or Cancel.
/// Returns the sheet's result.
int RunOptionsSheet(CKTAApp& app, uint16_t pageMask, QWidget* parent, const SheetWindow& window = {});

}  // namespace ql

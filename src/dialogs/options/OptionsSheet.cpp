#include "dialogs/options/OptionsSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/Help.h"
#include "controls/LongWork.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Frame.h"
#include "core/strings/Options.h"
#include "dialogs/options/AdvancedPage.h"
#include "dialogs/options/CommPage.h"
#include "dialogs/options/NetworkPage.h"
#include "dialogs/options/PreferencesPage.h"
#include "dialogs/options/SmallPages.h"

namespace ql {
namespace {

struct PageRow {
    uint16_t mask;
    const char* caption;
    OptionsPage* (*make)(CKTAApp& app);
};

template <class Page>
OptionsPage* Make(CKTAApp& app) {
    return new Page(app);
}

/// In the order of the tabs.
// clang-format off
constexpr PageRow kPages[] = {
    {kNetworkPage, "Network", &Make<CNetworkPage>},
    {kPreferencesPage, "Preferences", &Make<CYesNoPage>},
    {kAdvancedPage, "Advanced", &Make<CAdvancedPage>},
    {kHelpersPage, "Helpers", &Make<CHelpersPage>},
    {kBlockPage, "Block", &Make<CDfltBlockMsgPage>},
    {kEmailPage, "Email", &Make<CEmailPage>},
    {kTelematePage, "Telemate", &Make<CTelematePage>},
    {kWebTrendsPage, "WebTrends", &Make<CWebTrendsPage>},
    {kCommunicationsPage, "Communications", &Make<CCommPage>},
};
// clang-format on

class BoxQuestions final : public ChangeQuestions {
public:
    explicit BoxQuestions(QWidget* parent) : m_parent(parent) {}
    bool ConfirmClear() override { return Ask(Str::NetworkChangeQuestion); }
    bool ConfirmRestart() override { return Ask(Str::RestartQuestion); }

private:
    bool Ask(const StringEntry& question) {
        return ql::Ask(m_parent, QText(question), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
               QMessageBox::Yes;
    }
    QWidget* const m_parent;
};

}  // namespace

COptionsSheet::COptionsSheet(CKTAApp& app, uint16_t pageMask, QWidget* parent)
    : QDialog(parent), m_app(app), m_tabs(new QTabWidget) {
    setWindowTitle(QText(Str::OptionsCaption));
    SetHelpContext(this, help::Options);
    m_tabs->setUsesScrollButtons(true);
    for (const PageRow& row : kPages) {
        if ((row.mask & pageMask) == 0) continue;
        OptionsPage* page = row.make(app);
        m_pages.push_back(page);
        m_tabs->addTab(page, row.caption);
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, &COptionsSheet::OnTabChanged);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionsSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptionsSheet::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_tabs);
    column->addWidget(buttons);
}

void COptionsSheet::accept() {
    if (m_app.IsViewing()) {
        ShowInformation(this, QText(Str::ViewOnlyOptions));
        return reject();
    }
    if (Apply()) QDialog::accept();
}

bool COptionsSheet::Apply() {
    if (m_app.IsViewing()) {
        ShowInformation(this, QText(Str::ViewOnlyOptions));
        return false;
    }
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (const std::optional<QString> refusal = m_pages[i]->Refusal()) {
            m_tabs->blockSignals(true);
            m_tabs->setCurrentIndex(static_cast<int>(i));
            m_shownTab = static_cast<int>(i);
            m_tabs->blockSignals(false);
            ShowWarning(this, *refusal);
            return false;
        }
    }

    Options& options = m_app.GetOptions();
    CMyNetwork& network = m_app.Data().network;
    PageStore store{.options = options, .network = network.Definition()};
    for (OptionsPage* page : m_pages) page->Store(store);
    std::vector<CRegProfile::Change> changes = std::move(store.settings);
    for (CRegProfile::Change& change : CMyNetwork::StoredAs(store.network)) changes.push_back(std::move(change));
    if (!options.WriteOptions(std::move(changes))) {
        // What the pages put into memory goes back to what the file still holds.
        options.ReadOptions();
        ShowError(this, "The options could not be saved, so nothing has changed.",
                  DisplayText(m_app.Settings().FilePath().string()));
        return false;
    }
    network.Adopt(store.network);
    for (const auto& work : store.afterWrite) work();

    for (const ChangeLevel level : {ChangeLevel::RuleOptions, ChangeLevel::Restart}) {
        if (store.changes.Has(level)) m_changes.Raise(level);
    }
    if (store.changes.Network()) m_changes.SetNetwork(*store.changes.Network());
    return true;
}

void COptionsSheet::OnTabChanged(int index) {
    if (index == m_shownTab) return;
    OptionsPage* left = m_pages.at(static_cast<size_t>(m_shownTab));
    if (const std::optional<QString> refusal = left->Refusal()) {
        m_tabs->blockSignals(true);
        m_tabs->setCurrentIndex(m_shownTab);
        m_tabs->blockSignals(false);
        ShowWarning(this, *refusal);
        return;
    }
    m_shownTab = index;
}

int RunOptionsSheet(CKTAApp& app, uint16_t pageMask, QWidget* parent, const SheetWindow& window) {
    COptionsSheet sheet(app, pageMask, parent);
    const int result = sheet.exec();
    BoxQuestions questions(parent);
    const ChangeWork work = PlanChanges(app, sheet.Changes(), questions);
    if (work.install && window.beforeClear) window.beforeClear();
    ReportingErrors(parent, [&] {
        RunLongWork(parent, "Applying the options...", [&](const Relabel& relabel) {
            CarryOut(app, work, [&] { relabel(QText(Str::ClearingWorkspace)); });
        });
    });
    if ((work.install || work.restart) && window.afterWork) window.afterWork(work.install.has_value());
    return result;
}

}  // namespace ql

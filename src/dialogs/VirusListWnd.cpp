#include "dialogs/VirusListWnd.h"

#include <QCoreApplication>
#include <QCursor>
#include <QListView>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>
#include <atomic>

#include "app/KTAApp.h"
#include "controls/Guidance.h"
#include "controls/Help.h"
#include "controls/Icons.h"
#include "controls/InfoPopup.h"
#include "controls/PlainText.h"
#include "platform/Clock.h"

namespace ql {
namespace {

constexpr size_t kBatchNames = 4096;
constexpr Duration kBatchTime = 100ms;

struct FlagText {
    bool highHalf;
    uint32_t bits;
    const char* text;
};

constexpr FlagText kFlagTexts[] = {
    {false, 0x1, "COM files infector"},
    {false, 0x2, "EXE files infector"},
    {false, 0x8, "Special files infector"},
    {false, 0x4, "Word/Excel Macro Virus"},
    {false, 0x10, "Floppy/HardDisk boot infector"},
    {false, 0x20, "HardDisk Master Boot (MBR) infector"},
    {false, 0x200, "Stealth Virus"},
    {false, 0x800, "Trojan Horse"},
    {false, 0x2000, "Virus dropper"},
    {false, 0x100, "Resident Virus"},
    {true, 0x20, "Common virus (In the Wild)"},
    {true, 0x1, "Encrypted"},
    {true, 0x1 | 0x2, "Polymorphic"},
    {true, 0x2, "Self-modifying"},
};

}  // namespace

/// Says why it is empty once the engine has named every virus it knows.
class VirusNameList final : public QListView {
public:
    void SetGuidance(QString guidance) {
        m_guidance = std::move(guidance);
        viewport()->update();
    }

private:
    void paintEvent(QPaintEvent* event) override {
        QListView::paintEvent(event);
        if (model()->rowCount() == 0) PaintGuidance(viewport(), m_guidance);
    }

    QString m_guidance;
};

std::vector<std::string> VirusFlagTexts(uint32_t flags) {
    std::vector<std::string> texts;
    for (const auto& [highHalf, bits, text] : kFlagTexts) {
        const uint32_t half = highHalf ? flags >> 16 : flags & 0xFFFF;
        if ((half & bits) != 0) texts.emplace_back(text);
    }
    return texts;
}

int VirusListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant VirusListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return DisplayLine(At(index.row()).name);
}

void VirusListModel::Append(std::vector<VirusEntry> batch) {
    if (batch.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
    m_entries.insert(m_entries.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    endInsertRows();
}

/// What the virus check's thread shares with the window, which may be gone before the last name.
struct CVirusHelpWnd::Pending {
    QPointer<CVirusHelpWnd> window;  ///< read on the window's thread only
    std::atomic<bool> wanted = true;
};

CVirusHelpWnd::CVirusHelpWnd(CKTAApp& app, QWidget* owner)
    : CQZMiniFrameWnd("Detectable virus list", {300, 400}, owner),
      m_app(app),
      m_pending(std::make_shared<Pending>()),
      m_model(new VirusListModel(this)),
      m_list(new VirusNameList) {
    m_pending->window = this;
    SetHelpContext(this, help::VirusList);
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* tools = new QToolBar;
    tools->setIconSize({16, 16});
    QAction* information = tools->addAction(Icon("info"), "Virus information", this, &CVirusHelpWnd::ShowInformation);
    information->setToolTip("Show what is known of the selected virus");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_list, 1);
    connect(m_list, &QListView::activated, this, &CVirusHelpWnd::ShowInformation);
}

CVirusHelpWnd::~CVirusHelpWnd() {
    m_pending->wanted = false;
}

void CVirusHelpWnd::RequestList() {
    if (std::exchange(m_requested, true)) return;
    // Runs on the virus check's thread; the batches go to the window as they fill.
    auto batch = std::make_shared<std::vector<VirusEntry>>();
    auto started = std::make_shared<Duration>(Clock::Monotonic());
    const auto post = [pending = m_pending](std::vector<VirusEntry> names, bool last = false) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending, names = std::move(names), last]() mutable {
                if (pending->window) pending->window->AddVirusNames(std::move(names), last);
            },
            Qt::QueuedConnection);
    };
    m_app.GetEngine().virusCheck.ListViruses(
        [pending = m_pending, batch, started, post](std::string_view name, uint32_t flags) {
            if (!pending->wanted) return false;
            batch->push_back({std::string(name), flags});
            if (batch->size() >= kBatchNames || Clock::Monotonic() - *started >= kBatchTime) {
                post(std::exchange(*batch, {}));
                *started = Clock::Monotonic();
            }
            return true;
        },
        [pending = m_pending, batch, post] {
            if (pending->wanted) post(std::exchange(*batch, {}), true);
        });
}

void CVirusHelpWnd::AddVirusNames(std::vector<VirusEntry> batch, bool last) {
    const bool first = m_model->rowCount() == 0;
    m_model->Append(std::move(batch));
    if (first && m_model->rowCount() > 0) {
        m_list->setCurrentIndex(m_model->index(0));
        Present();
    }
    if (!last || std::exchange(m_listed, true) || m_model->rowCount() > 0) return;
    m_list->SetGuidance(
        "The virus engine knows no virus: no virus library is installed. Functions > Subscription "
        "Update installs one.");
    Present();
}

void CVirusHelpWnd::ShowInformation() {
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid()) return;
    const VirusEntry& entry = m_model->At(current.row());
    QList<std::pair<QString, QString>> lines;
    for (const std::string& text : VirusFlagTexts(entry.flags))
        lines.emplace_back(QString(), QString::fromStdString(text));
    if (lines.isEmpty()) lines.emplace_back(QString(), "No virus information available");
    InfoPopup::Show(this, QCursor::pos(), Icon("virus"), DisplayLine(entry.name), lines);
}

void RunVirusList(CKTAApp& app, QWidget* owner) {
    auto* window = owner->findChild<CVirusHelpWnd*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new CVirusHelpWnd(app, owner);
        window->RequestList();
    }
    if (window->HasAnswer()) window->Present();
}

}  // namespace ql

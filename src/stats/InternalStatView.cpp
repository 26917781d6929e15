#include "stats/InternalStatView.h"

#include <QHeaderView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/CommandSet.h"
#include "controls/PlainText.h"
#include "core/strings/Statistics.h"

namespace ql {
namespace {

constexpr Duration kTickPeriod = 10s;
constexpr QSize kFirstSize{450, 200};

enum Column { kTopic, kCurrent, kAverage, kMaximum, kColumnCount };

}  // namespace

CInternalStatView::CInternalStatView(CKTAApp& app, QWidget* owner)
    : CQZMiniFrameWnd(QText(Str::InternalStatTitle), kFirstSize, owner), m_app(app), m_list(new QTreeWidget) {
    auto* commands = new CommandSet(app.User(), WindowKind::MainFrame, this);
    auto* tools = new QToolBar;
    tools->setIconSize({16, 16});
    AddActions(tools,
               {commands->Add(
                   {.text = "Clear list", .icon = "clear", .tip = "Clear view content", .run = [this] { Reset(); }})});

    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setColumnCount(kColumnCount);
    m_list->setHeaderLabels({QText(Str::InternalStatTopics), QText(Str::InternalStatCurrent),
                             QText(Str::InternalStatAverage), QText(Str::InternalStatMax)});
    for (size_t row = 0; row < kInternalCounterCount; ++row) {
        auto* item = new QTreeWidgetItem(m_list, {DisplayLine(InternalCounterLabel(row))});
        for (const int column : {kCurrent, kAverage, kMaximum}) item->setTextAlignment(column, Qt::AlignRight);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_list->header()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_list->headerItem()->setTextAlignment(kTopic, Qt::AlignLeft | Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_list, 1);
    ShowFigures();
    startTimer(kTickPeriod);
}

void CInternalStatView::Tick() {
    const std::optional<InternalStat> stat = m_app.GetEngine().analyzer.GetInternalStat();
    if (!stat) return;
    m_means.Add(ToSlots(*stat));
    ShowFigures();
}

void CInternalStatView::Reset() {
    m_means.Reset();
    ShowFigures();
}

void CInternalStatView::ShowFigures() {
    for (size_t row = 0; row < kInternalCounterCount; ++row) {
        const size_t slot = SlotOfRow(row);
        QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(row));
        item->setText(kCurrent, QString::number(m_means.Current()[slot]));
        item->setText(kAverage, QString::number(m_means.Average(slot)));
        item->setText(kMaximum, QString::number(m_means.Maximum(slot)));
    }
}

}  // namespace ql

#include "views/content/BlockedUrlList.h"

#include <QHeaderView>
#include <unordered_set>

#include "app/KTAApp.h"
#include "controls/CommandSet.h"
#include "controls/InfoPopup.h"
#include "controls/PlainText.h"
#include "core/strings/Views.h"
#include "rules/RuleCodes.h"
#include "store/tree/TreeMDB.h"
#include "views/NodeLabels.h"

namespace ql {
namespace {

uint64_t PairKey(int32_t high, int32_t low) {
    return uint64_t{static_cast<uint32_t>(high)} << 32 | static_cast<uint32_t>(low);
}

ListModelBase::Key KeyOf(NodeId node) {
    return PairKey(node.offset, static_cast<int32_t>(node.serial));
}

ListModel<BlockedUrlRow>* NewModel() {
    using Row = BlockedUrlRow;
    return new ListModel<Row>(
        {{.title = QText(Str::BlockedTime),
          .width = 20,
          .text = [](const Row& row) { return TimeText(row.start); },
          .number = [](const Row& row) { return static_cast<double>(row.start); },
          .alignLeft = true},
         {.title = QText(Str::SessionClient), .width = 16, .text = [](const Row& row) { return row.client; }},
         {.title = QText(Str::SessionServer), .width = 20, .text = [](const Row& row) { return row.server; }},
         {.title = QText(Str::BlockedPath), .width = 30, .text = [](const Row& row) { return row.path; }},
         {.title = QText(Str::BlockedByRule), .width = 16, .text = [](const Row& row) { return row.rule; }},
         {.title = QText(Str::BlockedByAction), .width = 16, .text = [](const Row& row) { return row.action; }}},
        [](const Row& row) { return KeyOf(row.node); });
}

/// The texts of a column repeat from row to row; each is made once and shared.
template <class Id>
const QString& Cached(std::unordered_map<Id, QString>& cache, Id id, const auto& make) {
    auto [place, isNew] = cache.try_emplace(id);
    if (isNew) place->second = make();
    return place->second;
}

}  // namespace

CBlockedUrlList::CBlockedUrlList(CKTAApp& app, const NodeLabels& labels, QWidget* parent)
    : ListView(NewModel(), "No blocked session is filed below this branch.", parent),
      m_app(app),
      m_labels(labels),
      m_model(static_cast<ListModel<BlockedUrlRow>*>(model())),
      m_commands(new CommandSet(app.User(), WindowKind::ContentView, this)) {
    m_model->setParent(this);
    m_model->SetStyle([this](const BlockedUrlRow& row, int column, int role) -> QVariant {
        if (column != kDateTime || role != Qt::DecorationRole) return {};
        return m_app.GetEngine().ruleTexts.IsEventEnabled(row.event) ? Icon("blocked", Tone::Danger)
                                                                     : Icon("blocked", Tone::Muted);
    });
    for (int column = 0; column < kColumns; ++column) {
        const QString title = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        setColumnWidth(column, std::max(columnWidth(column), fontMetrics().horizontalAdvance(title) + 20));
    }

    const auto isToggleable = [this] {
        return m_menuEvent >= 0 && !IsBuiltInEvent(m_menuEvent) && !m_app.IsViewing() &&
               !m_app.GetEngine().rules.IsEventDeleted(m_menuEvent);
    };
    m_toggleBlocker = m_commands->Add({.text = "&Disable Blocker",
                                       .right = Command::DisableBlocker,
                                       .icon = "blocked",
                                       .run =
                                           [this] {
                                               m_app.GetEngine().ruleTexts.ToggleEventEnabled(m_menuEvent);
                                               viewport()->update();
                                           },
                                       .enabled = isToggleable});
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { ShowDetails(index, QCursor::pos()); });
    connect(this, &ListView::MenuRequested, this, &CBlockedUrlList::OpenMenu);
}

CBlockedUrlList::~CBlockedUrlList() = default;

void CBlockedUrlList::Fill(std::shared_ptr<CTreeMDB> store, Ordering ordering, NodeId branch) {
    m_store = std::move(store);
    m_ordering = ordering;
    m_branch = branch;
    m_revision = m_store->Revision();
    m_model->SetRows(ReadRows(m_store->ListLeaves(branch, ordering)));
    if (header()->sortIndicatorSection() < 0) sortByColumn(kDateTime, Qt::AscendingOrder);
}

void CBlockedUrlList::Empty() {
    m_store.reset();
    m_model->SetRows({});
}

void CBlockedUrlList::Update() {
    if (!m_store || m_store->Revision() == m_revision) return;
    m_revision = m_store->Revision();
    const std::vector<NodeId> leaves = m_store->ListLeaves(m_branch, m_ordering);
    std::unordered_set<ListModelBase::Key> listed;
    listed.reserve(leaves.size());
    for (const NodeId leaf : leaves) listed.insert(KeyOf(leaf));
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (!listed.contains(m_model->KeyAt(row))) return m_model->SetRows(ReadRows(leaves));
    }

    std::vector<NodeId> added;
    for (const NodeId leaf : leaves) {
        if (!m_model->Find(KeyOf(leaf))) added.push_back(leaf);
    }
    if (added.empty()) return;
    std::vector<BlockedUrlRow> rows = ReadRows(added);
    for (int row = 0; row < m_model->rowCount(); ++row) rows.push_back(m_model->At(row));
    m_model->SetRows(std::move(rows));
}

int CBlockedUrlList::RowCount() const {
    return m_model->rowCount();
}

const BlockedUrlRow& CBlockedUrlList::Row(int row) const {
    return m_model->At(row);
}

std::vector<BlockedUrlRow> CBlockedUrlList::ReadRows(std::span<const NodeId> leaves) const {
    std::vector<BlockedUrlRow> rows;
    rows.reserve(leaves.size());
    std::unordered_map<uint64_t, QString> clients, servers;
    std::unordered_map<TextId, QString> paths;
    std::unordered_map<EventId, std::pair<QString, QString>> rules;
    for (const NodeId leaf : leaves) {
        const std::optional<EventRecord> session = m_store->GetLeafRecord(leaf);
        if (!session) continue;
        BlockedUrlRow row{.node = leaf, .start = session->startTime, .event = session->eventId};
        row.client = Cached(clients, PairKey(session->client, session->clientUser),
                            [&] { return DisplayLine(m_labels.ClientName(session->client, session->clientUser)); });
        row.server = Cached(servers, PairKey(session->server, session->hostName),
                            [&] { return DisplayLine(m_labels.ServerName(session->server, session->hostName)); });
        row.path = session->url > 0
                       ? Cached(paths, session->url, [&] { return DisplayLine(m_labels.MiscText(session->url)); })
                       : QString();
        auto [place, isNew] = rules.try_emplace(session->eventId);
        if (isNew) {
            const RuleStrings strings = m_app.GetEngine().ruleTexts.GetRuleStrings(session->eventId);
            place->second = {DisplayLine(strings.name), DisplayLine(strings.action)};
        }
        std::tie(row.rule, row.action) = place->second;
        rows.push_back(std::move(row));
    }
    return rows;
}

void CBlockedUrlList::ShowDetails(const QModelIndex& index, QPoint globalPosition) {
    if (!index.isValid()) return;
    const BlockedUrlRow row = m_model->At(index.row());
    const RuleStrings rule = m_app.GetEngine().ruleTexts.GetRuleStrings(row.event);
    InfoPopup::Show(this, globalPosition, Icon("blocked", Tone::Danger), QText(Str::BlockedSessionTitle),
                    {{QText(Str::BlockedTime), TimeText(row.start)},
                     {QText(Str::SessionClient), row.client},
                     {QText(Str::SessionServer), row.server},
                     {QText(Str::BlockedPath), row.path},
                     {"Description", DisplayText(rule.description)},
                     {QText(Str::BlockedByAction), row.action}});
}

void CBlockedUrlList::OpenMenu(QPoint globalPosition) {
    const int row = SelectedRow();
    m_menuEvent = row >= 0 ? m_model->At(row).event : -1;
    const bool enabled = m_menuEvent >= 0 && m_app.GetEngine().ruleTexts.IsEventEnabled(m_menuEvent);
    m_toggleBlocker->setText(enabled ? "&Disable Blocker" : "&Enable Blocker");
    m_commands->Update();
    m_commands->Popup(globalPosition, {m_toggleBlocker});
}

QStringList CBlockedUrlList::PrintLines(int characters) const {
    std::array<int, kColumns> widths{};
    int total = 0;
    for (int column = 0; column < kColumns; ++column) total += widths[column] = std::max(1, columnWidth(column));
    std::array<int, kColumns> chars{};
    int rest = characters;
    for (int column = 1; column < kColumns; ++column) rest -= chars[column] = characters * widths[column] / total;
    chars[kDateTime] = std::max(0, rest);

    const auto line = [&](const auto& textOf) {
        QString text(characters, ' ');
        int at = 0;
        for (int column = 0; column < kColumns; ++column) {
            const QString cell = textOf(column).left(std::max(0, chars[column] - 1));
            text.replace(at, cell.size(), cell);
            at += chars[column];
        }
        return text;
    };
    QStringList lines{
        line([this](int column) { return m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(); }),
        QString()};
    for (int row = 0; row < m_model->rowCount(); ++row) {
        lines << line([&](int column) { return m_model->index(row, column).data().toString(); });
    }
    return lines;
}

}  // namespace ql

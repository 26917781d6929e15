/*
 * Keeps a sorted list in step with changing entries while telling the views as little as possible.
 * m_entries owns the entries by key, m_order holds them in row order, and m_arrivals those not yet
 * shown. Insert, Touch and Drop only take notes; Commit then carries them out in one go. Between
 * commits each entry's position equals its index in m_order, on which IndexOf relies.
 */
#include "controls/ListModel.h"

#include <algorithm>
#include <cmath>

namespace ql {
namespace {

/// Each run of digits gets its length in front, so that 10.0.0.9 comes before 10.0.0.10.
QString Collated(const QString& text) {
    const auto isDigit = [](QChar character) { return character >= u'0' && character <= u'9'; };
    QString key;
    key.reserve(text.size() + 4);
    for (auto at = text.begin(); at != text.end();) {
        const qsizetype digits = std::find_if_not(at, text.end(), isDigit) - at;
        if (digits == 0) {
            key += (at++)->toCaseFolded();
            continue;
        }
        key.append(QChar(u'0' + std::min<int>(digits, 9))).append(at, digits);
        at += digits;
    }
    return key;
}

}  // namespace

int ListModelBase::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int ListModelBase::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

QVariant ListModelBase::headerData(int column, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || column < 0 || column >= columnCount()) return {};
    const Heading& heading = m_headings[column];
    if (role == Qt::TextAlignmentRole) {
        return static_cast<int>(Qt::AlignVCenter | (heading.alignRight ? Qt::AlignRight : Qt::AlignLeft));
    }
    // The first click on a numeric column puts the largest values on top.
    if (role == Qt::InitialSortOrderRole) return heading.isNumber ? Qt::DescendingOrder : Qt::AscendingOrder;
    return role == Qt::DisplayRole ? heading.title : QVariant();
}

QVariant ListModelBase::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) return headerData(index.column(), Qt::Horizontal, role);
    return CellData(EntryAt(index.row()), index.column(), role);
}

Qt::ItemFlags ListModelBase::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

// A column past the end becomes -1, which sorts by arrival. Every row counts as misplaced because
// the old order says nothing about the new one.
void ListModelBase::sort(int column, Qt::SortOrder order) {
    m_sortColumn = column < columnCount() ? column : -1;
    m_sortOrder = order;
    for (Entry* entry : m_order) {
        TakeSortValue(*entry);
        entry->misplaced = true;
    }
    Reorder();
}

QModelIndex ListModelBase::IndexOf(Key key) const {
    const Entry* entry = FindEntry(key);
    return entry ? index(entry->position, 0) : QModelIndex();
}

// A whole commit drops the rows that were not touched since the last one.
void ListModelBase::Clear() {
    m_seen = 0;
    Commit(true);
}

void ListModelBase::Remove(std::span<const Key> keys) {
    for (const Key key : keys) {
        if (Entry* entry = FindEntry(key)) Drop(*entry);
    }
    Commit(false);
}

// The pinned key changes what Precedes answers, so the full sort has to run again.
void ListModelBase::Pin(Key key) {
    m_pinned = key;
    sort(m_sortColumn, m_sortOrder);
}

ListModelBase::Entry* ListModelBase::FindEntry(Key key) const {
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : found->second.get();
}

// The key must be new, since m_arrivals keeps a bare pointer to an entry that m_entries owns. The
// arrival number is set before Touch, which may sort by it.
void ListModelBase::Insert(Key key, std::unique_ptr<Entry> entry) {
    entry->key = key;
    entry->arrival = ++m_arrivalCount;
    Touch(*entry);
    m_arrivals.push_back(entry.get());
    m_entries.emplace(key, std::move(entry));
}

// Stamps the entry with the current round, so a whole Commit keeps it, and takes back a Drop made
// in the same round.
void ListModelBase::Touch(Entry& entry) {
    entry.update = m_update;
    entry.gone = false;
    TakeSortValue(entry);
    m_changed = true;
}

void ListModelBase::Drop(Entry& entry) {
    entry.gone = true;
    m_changed = true;
}

void ListModelBase::Commit(bool whole) {
    if (whole) {
        for (Entry* entry : m_order) {
            if (entry->update != m_update) Drop(*entry);
        }
    }
    // The round advances even when nothing has changed, or old stamps would pass for fresh ones
    // next time.
    ++m_update;
    if (!std::exchange(m_changed, false)) return;

    // However scattered the changes are, the views hear of one insertion, one move and one removal.
    AppendArrivals();
    // Arrivals must be in m_order before they can be sorted, and Reorder puts the rows that go at
    // the end, where one removal takes them all.
    RemoveFrom(Reorder());
    if (!m_order.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit Updated();
}

void ListModelBase::TakeSortValue(Entry& entry) const {
    auto [number, text] =
        m_sortColumn < 0 ? std::pair(static_cast<double>(entry.arrival), QString()) : SortValue(entry, m_sortColumn);
    // The text of the tie column takes the place of the sort column's own.
    if (BreaksTies()) text = SortValue(entry, m_tieColumn).second;
    // NaN compares false with everything, itself included, and would break the ordering that sort
    // and merge need.
    if (std::isnan(number)) number = 0;
    if (!text.isEmpty()) text = Collated(text);
    // With an unchanged value the row keeps its place and Reorder need not sort it.
    if (number == entry.sortNumber && text == entry.sortText) return;
    entry.sortNumber = number;
    entry.sortText = std::move(text);
    entry.misplaced = true;
}

// The pinned row is settled before any swap, so it stays on top in both directions. Descending
// order swaps the two: 7 against 5 is asked as 5 < 7, so 7 comes first. Numbers no further apart
// than m_tieMargin count as equal; the second swap then lets a tie column run upwards even in a
// descending list. Arrival numbers differ, so no two rows are ever equal.
bool ListModelBase::Precedes(const Entry* a, const Entry* b) const {
    if (a->key == m_pinned || b->key == m_pinned) return b->key != m_pinned;
    if (m_sortOrder == Qt::DescendingOrder) std::swap(a, b);
    if (std::abs(a->sortNumber - b->sortNumber) > m_tieMargin) return a->sortNumber < b->sortNumber;
    if (m_sortOrder == Qt::DescendingOrder && BreaksTies()) std::swap(a, b);
    const int byText = a->sortText.compare(b->sortText);
    return byText != 0 ? byText < 0 : a->arrival < b->arrival;
}

void ListModelBase::AppendArrivals() {
    if (m_arrivals.empty()) return;
    // The last row is inclusive: two arrivals after three rows are 3 to 4.
    beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(m_arrivals.size()) - 1);
    for (Entry* entry : std::exchange(m_arrivals, {})) {
        entry->position = static_cast<int>(m_order.size());
        m_order.push_back(entry);
    }
    endInsertRows();
}

/// Sorts only the misplaced rows and merges them in. Those that go come last; returns how many stay.
size_t ListModelBase::Reorder() {
    std::vector<Entry*> placed, misplaced, gone;
    for (Entry* entry : m_order) {
        (entry->gone ? gone : std::exchange(entry->misplaced, false) ? misplaced : placed).push_back(entry);
    }
    const auto precedes = [this](const Entry* a, const Entry* b) { return Precedes(a, b); };
    std::ranges::stable_sort(misplaced, precedes);

    std::vector<Entry*> order;
    order.reserve(m_order.size());
    // Merging needs both lists sorted. The placed rows still are, as their sort values have not
    // changed since they were last put in order.
    std::ranges::merge(placed, misplaced, std::back_inserter(order), precedes);
    order.insert(order.end(), gone.begin(), gone.end());
    // An unchanged order sends no layout signals.
    if (order != m_order) MoveRows(std::move(order));
    return m_order.size() - gone.size();
}

// Persistent indexes, such as a view's selection, must follow their entries. The old order tells
// which entry was at a row, and that entry already knows its new position: if row 2 moved to 0,
// before[2]->position is 0. The first signal must go out before m_order changes, so that views can
// secure their indexes.
void ListModelBase::MoveRows(std::vector<Entry*> order) {
    emit layoutAboutToBeChanged({}, VerticalSortHint);
    const std::vector<Entry*> before = std::exchange(m_order, std::move(order));
    for (int position = 0; Entry * entry : m_order) entry->position = position++;

    const QModelIndexList held = persistentIndexList();
    QModelIndexList moved;
    for (const QModelIndex& old : held) moved.push_back(createIndex(before[old.row()]->position, old.column()));
    changePersistentIndexList(held, moved);
    emit layoutChanged({}, VerticalSortHint);
}

void ListModelBase::RemoveFrom(size_t row) {
    if (row == m_order.size()) return;
    beginRemoveRows({}, static_cast<int>(row), rowCount() - 1);
    // The key is copied because erasing destroys the entry it is read from. The pointers left in
    // m_order are cut off by the resize before the views are told.
    for (const Entry* entry : std::span(m_order).subspan(row)) m_entries.erase(Key{entry->key});
    m_order.resize(row);
    endRemoveRows();
}

}  // namespace ql

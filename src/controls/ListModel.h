// The one list model: columns from a table, rows keyed by id, and updates that keep the order and the selection.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "controls/PlainText.h"
#include "store/Changes.h"

namespace ql {

template <class Row>
struct Column {
    QString title;
    int width = 12;  ///< in average characters
    /// Without it the number is shown. Texts sort without case, and the numbers within them by value.
    std::function<QString(const Row&)> text;
    /// With it the column sorts by this, and is right-aligned unless `alignLeft`.
    std::function<double(const Row&)> number;
    bool alignLeft = false;
};

/// The part of ListModel that does not depend on the type of the rows.
class ListModelBase : public QAbstractTableModel {
    Q_OBJECT

public:
    using Key = uint64_t;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int column, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Column -1 is the order of arrival. The order holds through later updates.
    void sort(int column, Qt::SortOrder order) override;

    int ColumnWidth(int column) const { return m_headings[column].width; }
    Key KeyAt(int row) const { return m_order[row]->key; }
    /// Invalid when there is no such row.
    QModelIndex IndexOf(Key key) const;

    /// The revision to ask the table with.
    RevisionNumber Seen() const { return m_seen; }
    /// Also forgets the revision, so that the next changes are the whole table.
    void Clear();
    void Remove(std::span<const Key> keys);
    /// This row, such as the totals, stays on top in every order.
    void Pin(Key key);
    /// Rows with equal numbers go by the text of this column, from A to Z. Call it before sorting.
    void BreakTiesBy(int column) { m_tieColumn = column; }
    /// Numbers that differ by no more than this sort as equal. Call it before sorting.
    void TieWithin(double margin) { m_tieMargin = margin; }

signals:
    /// After every update that changed something.
    void Updated();

protected:
    struct Heading {
        QString title;
        int width;
        bool alignRight;
        bool isNumber;
    };

    struct Entry {
        virtual ~Entry() = default;

        Key key = 0;
        uint64_t arrival = 0;
        uint64_t update = 0;  ///< the last that named it
        int position = 0;
        bool misplaced = true;
        bool gone = false;
        double sortNumber = 0;
        QString sortText;
    };

    using QAbstractTableModel::QAbstractTableModel;

    virtual QVariant CellData(const Entry& entry, int column, int role) const = 0;
    /// The number or the text by which the entry sorts in the column.
    virtual std::pair<double, QString> SortValue(const Entry& entry, int column) const = 0;

    const Entry& EntryAt(int row) const { return *m_order[row]; }
    Entry* FindEntry(Key key) const;

    // An update is any number of these three, and then Commit.
    void Insert(Key key, std::unique_ptr<Entry> entry);
    void Touch(Entry& entry);
    void Drop(Entry& entry);
    /// With `whole`, the rows that the update did not name go.
    void Commit(bool whole);

    std::vector<Heading> m_headings;
    RevisionNumber m_seen = 0;

private:
    bool BreaksTies() const { return m_tieColumn >= 0 && m_sortColumn >= 0 && m_headings[m_sortColumn].isNumber; }
    void TakeSortValue(Entry& entry) const;
    bool Precedes(const Entry* a, const Entry* b) const;
    void AppendArrivals();
    size_t Reorder();
    void MoveRows(std::vector<Entry*> order);
    void RemoveFrom(size_t row);

    std::unordered_map<Key, std::unique_ptr<Entry>> m_entries;
    std::vector<Entry*> m_order;
    std::vector<Entry*> m_arrivals;
    std::optional<Key> m_pinned;
    uint64_t m_arrivalCount = 0;
    uint64_t m_update = 1;
    bool m_changed = false;
    int m_sortColumn = -1;
    int m_tieColumn = -1;
    double m_tieMargin = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

/// Once a second: `model.Apply(table.ChangesSince(model.Seen()))`.
template <class Row>
class ListModel : public ListModelBase {
public:
    using KeyOf = std::function<Key(const Row&)>;
    /// Answers the roles other than text and alignment: icon, colour, font, check state, tool tip.
    using Style = std::function<QVariant(const Row&, int column, int role)>;
    using Filter = std::function<bool(const Row&)>;

    ListModel(std::vector<Column<Row>> columns, KeyOf keyOf, QObject* parent = nullptr)
        : ListModelBase(parent), m_columns(std::move(columns)), m_keyOf(std::move(keyOf)) {
        for (const auto& column : m_columns) {
            m_headings.push_back({column.title, column.width, column.number && !column.alignLeft, bool(column.number)});
        }
    }

    void SetStyle(Style style) { m_style = std::move(style); }
    /// Empties the list; from then on only the rows that pass are listed.
    void SetFilter(Filter filter) {
        m_filter = std::move(filter);
        Clear();
    }

    void Apply(Changes<Row> changes) {
        m_seen = changes.revision;
        for (Row& row : changes.rows) Put(std::move(row));
        for (const Key key : changes.gone) {
            if (Entry* entry = FindEntry(key)) Drop(*entry);
        }
        Commit(changes.whole);
    }
    /// For a source without revisions: these are all the rows there are.
    void SetRows(std::vector<Row> rows) { Apply({m_seen, true, std::move(rows)}); }

    /// Valid until the next update: copy the row before opening a menu or a dialog.
    const Row& At(int row) const { return RowOf(EntryAt(row)); }
    const Row* Find(Key key) const {
        const Entry* entry = FindEntry(key);
        return entry ? &RowOf(*entry) : nullptr;
    }

private:
    struct RowEntry final : Entry {
        explicit RowEntry(Row values) : row(std::move(values)) {}
        Row row;
    };

    static const Row& RowOf(const Entry& entry) { return static_cast<const RowEntry&>(entry).row; }

    void Put(Row&& row) {
        const Key key = m_keyOf(row);
        Entry* entry = FindEntry(key);
        if (m_filter && !m_filter(row)) {
            if (entry) Drop(*entry);
        } else if (entry) {
            static_cast<RowEntry*>(entry)->row = std::move(row);
            Touch(*entry);
        } else {
            Insert(key, std::make_unique<RowEntry>(std::move(row)));
        }
    }

    QVariant CellData(const Entry& entry, int column, int role) const override {
        const Row& row = RowOf(entry);
        if (role != Qt::DisplayRole) return m_style ? m_style(row, column, role) : QVariant();
        const Column<Row>& shown = m_columns[column];
        return shown.text ? shown.text(row) : NumberText(static_cast<uint64_t>(shown.number(row)));
    }

    std::pair<double, QString> SortValue(const Entry& entry, int column) const override {
        const Column<Row>& sorted = m_columns[column];
        if (sorted.number) return {sorted.number(RowOf(entry)), {}};
        return {0, sorted.text(RowOf(entry))};
    }

    const std::vector<Column<Row>> m_columns;
    const KeyOf m_keyOf;
    Style m_style;
    Filter m_filter;
};

}  // namespace ql

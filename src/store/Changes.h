// How a window follows a table: it asks once a second for what changed since the revision it last saw.
#pragma once

#include <cstdint>
#include <vector>

namespace ql {

/// Zero is "seen nothing yet".
using RevisionNumber = uint64_t;

template <class Row>
struct Changes {
    RevisionNumber revision = 0;  ///< to be passed in next time
    bool whole = false;           ///< `rows` is the whole table: a row that is not among them is gone
    std::vector<Row> rows;        ///< new and changed rows, oldest first
    std::vector<uint64_t> gone;   ///< keys of removed rows, from a table that loses too many to start over each time

    /// The same changes with rows of another type. `convert` may move from its argument.
    template <class Convert>
    auto Map(Convert convert) && {
        Changes<decltype(convert(rows.front()))> mapped{revision, whole, {}, std::move(gone)};
        mapped.rows.reserve(rows.size());
        for (Row& row : rows) mapped.rows.push_back(convert(row));
        return mapped;
    }
};

/// The table's side, used under the table's lock. Each row remembers the revision of its last change.
class RevisionCounter {
public:
    RevisionNumber Current() const { return m_current; }
    RevisionNumber Next() { return ++m_current; }

    /// Rows were removed, or all of them changed.
    void Restart() { m_restart = ++m_current; }

    template <class Row>
    Changes<Row> Since(RevisionNumber seen) const {
        return {.revision = m_current, .whole = seen < m_restart, .rows = {}};
    }

    /// From stored rows that have the members `values` and `revision`.
    template <class Row, class StoredRows>
    Changes<Row> Collect(RevisionNumber seen, const StoredRows& stored) const {
        Changes<Row> changes = Since<Row>(seen);
        if (seen == m_current) return changes;
        for (const auto& row : stored) {
            if (changes.whole || row.revision > seen) changes.rows.push_back(row.values);
        }
        return changes;
    }

private:
    RevisionNumber m_current = 1;
    RevisionNumber m_restart = 1;
};

}  // namespace ql

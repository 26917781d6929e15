/*
 * Brings workspace tables in from their files and writes them back. LoadTable lets the table read
 * itself and moves a damaged file aside under a free name. SaveTables stages every table that
 * needs saving before it commits the first, so an error up to that point replaces nothing.
 */
#include "core/SavedTable.h"

#include <cerrno>
#include <cstdio>

#include "core/Trace.h"

namespace ql {

Path SetAside(const Path& file) {
    // The link itself is looked at, so a dangling one counts as taken; rename would replace it
    // silently.
    const auto taken = [](const Path& path) {
        std::error_code ignored;
        return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
    };
    Path aside = Path(file) += ".bad";
    for (int number = 2; taken(aside); ++number) aside = Path(file) += Format(".bad%d", number);
    if (std::rename(file.c_str(), aside.c_str()) != 0) throw FileError("set aside the damaged file", file);
    return aside;
}

LoadResult SavedTable::LoadFile(const Path& file) {
    const std::optional<ByteBuffer> content = ReadFile(file);
    if (!content && errno == ENOENT) return LoadResult::Missing;
    if (!content) throw FileError("read", file);
    if (Load(*content)) return LoadResult::Loaded;
    Salvage();
    return LoadResult::Damaged;
}

LoadResult LoadTable(SavedTable& table, const Path& folder, OnDamage onDamage) {
    const Path file = folder / table.FileName();
    const LoadResult result = table.LoadFile(file);
    if (result != LoadResult::Damaged) return result;

    if (onDamage == OnDamage::SetAside) {
        // The rename happens while the arguments are worked out, so it takes place even with no
        // trace log open.
        TraceWrite("%s is damaged; it is kept as %s", file, SetAside(file).filename());
    } else {
        TraceWrite("%s is damaged", file);
    }
    return LoadResult::Damaged;
}

void SaveTables(std::span<const SavedTable* const> tables, const Path& folder) {
    std::vector<StagedFile> staged;
    for (const SavedTable* table : tables) {
        const Path file = folder / table->FileName();
        if (table->IsSavedIn(file)) continue;
        const ByteBuffer content = table->Save();
        if (!CheckDiskSpace(folder, content.size()))
            throw DiskFull(Format("There is no room on the disk for %s", file));
        staged.emplace_back(file, content);
    }
    // Say the first table holds ids of rows in the second. The second is copied later and renamed
    // earlier, so a stop between the two leaves no new id without its row.
    for (; !staged.empty(); staged.pop_back()) staged.back().Commit();
}

void SaveTable(const SavedTable& table, const Path& folder) {
    SaveTables(std::array{&table}, folder);
}

bool CheckDiskSpace(const Path& folder, uint64_t bytes) {
    // Unknown free space counts as none, and 100 bytes need at least 101 free.
    return FreeDiskSpace(folder).value_or(0) > bytes;
}

}  // namespace ql

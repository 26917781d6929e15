// The one way in which a table of the workspace reaches its file and comes back.
#pragma once

#include <span>
#include <string_view>

#include "platform/Error.h"
#include "platform/File.h"

namespace ql {

/// What a table holds after its file was found damaged: the rows that stood before the damage.
struct KeptRows {
    size_t count = 0;
    std::string_view one;   ///< such as "alert"
    std::string_view many;  ///< such as "alerts"
};

enum class LoadResult { Loaded, Missing, Damaged };

/// A table only turns itself into bytes and back, under its own lock; the functions below do the rest.
class SavedTable {
public:
    virtual ~SavedTable() = default;

    /// Such as "Clients.dat".
    virtual std::string_view FileName() const = 0;
    /// The whole content of the file.
    virtual ByteBuffer Save() const = 0;
    /// Replaces the table. False, with the table unchanged, when the bytes are damaged.
    virtual bool Load(ByteView file) = 0;
    virtual void Clear() = 0;
    /// After a `Load` that found damage: takes what that load read before the damage, so that the ids that other
    /// tables hold of those rows still name them. Most tables take nothing.
    virtual void Salvage() {}
    virtual KeptRows Kept() const { return {}; }

    /// Loads the file: Missing leaves the table as it is, Damaged has had Load and Salvage. Throws Error when the
    /// file is there but cannot be read. The default reads it whole; a large table may read it as it is used.
    virtual LoadResult LoadFile(const Path& file);
    /// Whether the file already holds what Save would write, so that saving may pass it by.
    virtual bool IsSavedIn(const Path& /*file*/) const { return false; }
};

class DiskFull : public Error {
public:
    using Error::Error;
};

/// Renames a file, or whatever stands in its place, NAME.bad, NAME.bad2 and so on: never over one set aside earlier.
/// Returns the new name. Throws Error.
Path SetAside(const Path& file);
enum class OnDamage { SetAside, LeaveAlone };

/// A missing file leaves the table as it is. A damaged one is salvaged, traced, and renamed NAME.bad so that no save
/// replaces it. Throws Error when a file is there but cannot be read or set aside.
LoadResult LoadTable(SavedTable& table, const Path& folder, OnDamage onDamage = OnDamage::SetAside);

/// Copies the tables in the order given, writes them all, and renames them into place in reverse order. So list a
/// table before those whose ids it holds. Throws Error, or DiskFull; a failed write leaves every old file.
void SaveTables(std::span<const SavedTable* const> tables, const Path& folder);
void SaveTable(const SavedTable& table, const Path& folder);

/// Whether the folder's file system has room for that many more bytes.
bool CheckDiskSpace(const Path& folder, uint64_t bytes);

}  // namespace ql

// A SQLCipher database. Values reach it only as bound parameters; every failure throws DatabaseError.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/Error.h"
#include "platform/File.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ql {

class DatabaseError : public Error {
public:
    using Error::Error;
};

/// What a "?" stands for.
struct SqlValue {
    SqlValue(std::nullptr_t = nullptr) {}
    template <class T>
    requires std::integral<T> || std::is_enum_v<T> SqlValue(T number) : value(static_cast<int64_t>(number)) {}
    SqlValue(double number) : value(number) {}
    SqlValue(const char* text) : value(std::string(text)) {}
    SqlValue(std::string_view text) : value(std::string(text)) {}
    SqlValue(std::string text) : value(std::move(text)) {}
    SqlValue(ByteBuffer blob) : value(std::move(blob)) {}

    std::variant<std::monostate, int64_t, double, std::string, ByteBuffer> value;
};
using SqlValues = std::vector<SqlValue>;

class Database;

/// The rows of one query. Columns are named without regard to case; NULL reads as 0 or empty.
class Rows {
public:
    bool Next();

    bool IsNull(std::string_view column) const;
    int64_t Int64(std::string_view column) const;
    int32_t Int(std::string_view column) const { return static_cast<int32_t>(Int64(column)); }
    bool Bool(std::string_view column) const { return Int64(column) != 0; }
    std::string Text(std::string_view column) const;
    ByteBuffer Blob(std::string_view column) const;
    std::vector<std::string> Columns() const;

    /// For many rows of one query: the position of a column, found once, then read by position.
    int Position(std::string_view column) const { return IndexOf(column); }
    bool IsNullAt(int position) const;
    int64_t Int64At(int position) const;
    std::string TextAt(int position) const;

private:
    friend class Database;
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };

    Rows(const Database& database, sqlite3_stmt* statement, std::string_view source);
    int IndexOf(std::string_view column) const;

    const Database* m_database;
    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
    std::string m_source;
};

class Database {
public:
    /// A database in memory starts empty, and its path only names it in errors.
    enum class Mode { ReadOnly, ReadWrite, Create, Memory };
    /// Told before the exception when a named source cannot be opened (the column is empty) or lacks a column.
    using FailureObserver = std::function<void(std::string_view source, std::string_view column)>;

    /// Fails at once for a wrong password or a file that is no database. An empty password means no key.
    Database(const Path& path, Mode mode, std::string_view password = {}, FailureObserver observer = {});
    Database(const Database&) = delete;

    /// One statement; returns the number of rows that it changed.
    int Execute(std::string_view sql, const SqlValues& values = {});
    /// An INSERT; returns the new row's id.
    int64_t Insert(std::string_view sql, const SqlValues& values = {});
    /// Several statements without parameters.
    void ExecuteScript(std::string_view sql);

    Rows Query(std::string_view sql, const SqlValues& values = {}) const { return QueryNamed({}, sql, values); }
    /// The source names the table or view for the failure observer.
    Rows QueryNamed(std::string_view source, std::string_view sql, const SqlValues& values = {}) const;
    /// The first column of the first row; nothing when there is no row or it is NULL.
    std::optional<int64_t> QueryInt(std::string_view sql, const SqlValues& values = {}) const;

    /// The rows changed since the database was opened.
    int TotalChanges() const;

    /// A table's or column's name, quoted for a statement.
    static std::string Quote(std::string_view name);

private:
    friend class Rows;
    struct Close {
        void operator()(sqlite3* connection) const;
    };

    [[noreturn]] void Fail() const;

    Path m_path;
    FailureObserver m_observer;
    std::unique_ptr<sqlite3, Close> m_connection;
};

/// Rolls back unless committed. Transactions nest.
class Transaction {
public:
    explicit Transaction(Database& database);
    Transaction(const Transaction&) = delete;
    ~Transaction();

    void Commit();

private:
    Database& m_database;
    bool m_open = true;
};

}  // namespace ql

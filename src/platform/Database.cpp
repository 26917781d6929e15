#include "platform/Database.h"

#include <cerrno>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

namespace ql {
namespace {

constexpr int kBusyTimeoutMs = 5000;

struct Binder {
    sqlite3_stmt* statement;
    int index;

    int operator()(std::monostate) const { return sqlite3_bind_null(statement, index); }
    int operator()(int64_t number) const { return sqlite3_bind_int64(statement, index, number); }
    int operator()(double number) const { return sqlite3_bind_double(statement, index, number); }
    int operator()(const std::string& text) const {
        return sqlite3_bind_text64(statement, index, text.c_str(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    int operator()(const ByteBuffer& blob) const {
        if (blob.empty()) return sqlite3_bind_zeroblob(statement, index, 0);
        return sqlite3_bind_blob64(statement, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
    }
};

}  // namespace

void Rows::Finalize::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Rows::Rows(const Database& database, sqlite3_stmt* statement, std::string_view source)
    : m_database(&database), m_statement(statement), m_source(source) {}

bool Rows::Next() {
    const int result = sqlite3_step(m_statement.get());
    if (result != SQLITE_ROW && result != SQLITE_DONE) m_database->Fail();
    return result == SQLITE_ROW;
}

int Rows::IndexOf(std::string_view column) const {
    const std::string name(column);
    for (int index = 0; index < sqlite3_column_count(m_statement.get()); ++index) {
        if (sqlite3_stricmp(sqlite3_column_name(m_statement.get(), index), name.c_str()) == 0) return index;
    }
    if (m_database->m_observer) m_database->m_observer(m_source, column);
    throw DatabaseError(m_database->m_path.string() + ": no such column: " + name);
}

bool Rows::IsNull(std::string_view column) const {
    return sqlite3_column_type(m_statement.get(), IndexOf(column)) == SQLITE_NULL;
}

int64_t Rows::Int64(std::string_view column) const {
    return sqlite3_column_int64(m_statement.get(), IndexOf(column));
}

std::string Rows::Text(std::string_view column) const {
    return TextAt(IndexOf(column));
}

bool Rows::IsNullAt(int position) const {
    return sqlite3_column_type(m_statement.get(), position) == SQLITE_NULL;
}

int64_t Rows::Int64At(int position) const {
    return sqlite3_column_int64(m_statement.get(), position);
}

std::string Rows::TextAt(int position) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement.get(), position));
    return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(m_statement.get(), position)))
                 : std::string();
}

ByteBuffer Rows::Blob(std::string_view column) const {
    const int index = IndexOf(column);
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(m_statement.get(), index));
    return ToBuffer({bytes, static_cast<size_t>(sqlite3_column_bytes(m_statement.get(), index))});
}

std::vector<std::string> Rows::Columns() const {
    std::vector<std::string> names(static_cast<size_t>(sqlite3_column_count(m_statement.get())));
    for (int index = 0; std::string & name : names) name = sqlite3_column_name(m_statement.get(), index++);
    return names;
}

void Database::Close::operator()(sqlite3* connection) const {
    sqlite3_close_v2(connection);
}

Database::Database(const Path& path, Mode mode, std::string_view password, FailureObserver observer)
    : m_path(path), m_observer(std::move(observer)) {
    // Made here, the file gets our private mode; its journal copies that. The library itself would follow a link.
    if (mode == Mode::Create && !File::Open(path, File::Mode::OpenOrCreate)) {
        throw DatabaseError(FileError("create", path).what());
    }
    if (mode == Mode::ReadWrite && !File::Open(path, File::Mode::Update) && errno != ENOENT) {
        throw DatabaseError(FileError("open", path).what());
    }
    sqlite3* connection = nullptr;
    const Path name = mode == Mode::Memory ? ":memory:" : std::filesystem::absolute(path);
    const int result = sqlite3_open_v2(name.c_str(), &connection,
                                       mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
    m_connection.reset(connection);
    if (result != SQLITE_OK) Fail();
    sqlite3_busy_timeout(connection, kBusyTimeoutMs);
    if (!password.empty() && sqlite3_key(connection, password.data(), static_cast<int>(password.size())) != SQLITE_OK) {
        Fail();
    }
    // A wrong key shows only at the first read.
    QueryInt("SELECT count(*) FROM sqlite_master");
}

void Database::Fail() const {
    throw DatabaseError(m_path.string() + ": " + sqlite3_errmsg(m_connection.get()));
}

Rows Database::QueryNamed(std::string_view source, std::string_view sql, const SqlValues& values) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_connection.get(), sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        if (m_observer && !source.empty()) m_observer(source, {});
        Fail();
    }
    Rows rows(*this, statement, source);
    if (sqlite3_bind_parameter_count(statement) != std::ssize(values)) {
        throw DatabaseError(m_path.string() + ": wrong number of values for " + std::string(sql));
    }
    for (int index = 1; const SqlValue& value : values) {
        if (std::visit(Binder{statement, index++}, value.value) != SQLITE_OK) Fail();
    }
    return rows;
}

std::optional<int64_t> Database::QueryInt(std::string_view sql, const SqlValues& values) const {
    Rows rows = Query(sql, values);
    if (!rows.Next() || sqlite3_column_type(rows.m_statement.get(), 0) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(rows.m_statement.get(), 0);
}

int Database::Execute(std::string_view sql, const SqlValues& values) {
    const int before = TotalChanges();
    for (Rows rows = Query(sql, values); rows.Next();) {
    }
    return TotalChanges() - before;
}

int64_t Database::Insert(std::string_view sql, const SqlValues& values) {
    Execute(sql, values);
    return sqlite3_last_insert_rowid(m_connection.get());
}

void Database::ExecuteScript(std::string_view sql) {
    if (sqlite3_exec(m_connection.get(), std::string(sql).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
}

int Database::TotalChanges() const {
    return sqlite3_total_changes(m_connection.get());
}

std::string Database::Quote(std::string_view name) {
    // Not double quotes: SQLite takes an unknown name in those for a text.
    std::string quoted = "`";
    for (const char c : name) quoted.append(c == '`' ? 2 : 1, c);
    return quoted + '`';
}

Transaction::Transaction(Database& database) : m_database(database) {
    m_database.ExecuteScript("SAVEPOINT work");
}

Transaction::~Transaction() {
    if (!m_open) return;
    try {
        m_database.ExecuteScript("ROLLBACK TO work; RELEASE work");
    } catch (const DatabaseError&) {
        // After a full disk or an I/O error SQLite has rolled back by itself.
    }
}

void Transaction::Commit() {
    m_database.ExecuteScript("RELEASE work");
    m_open = false;
}

}  // namespace ql

/*
 * Keeps the settings in memory as integers and texts, with the TOML file as the master copy.
 * Loading goes from ReadDocument through SectionsOf into m_sections, and the getters look only
 * there, under m_mutex. Write starts from the file again, applies its changes to the parsed
 * document and replaces the file before it refreshes the memory. The folder lock orders writers
 * across programs, while the mutex guards just the map within this one.
 */
#include "core/Settings.h"

#include <toml++/toml.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "core/Trace.h"
#include "platform/Error.h"
#include "platform/FileLock.h"

namespace ql {
namespace {

toml::table Parse(std::string_view text, const Path& file) {
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& error) {
        throw Error(Format("%s, line %u: %s", file, error.source().begin.line, error.description()));
    }
}

// What the program writes opens and ends with these lines, so that a file cut short is not taken for a whole one.
// A file that a person wrote without them is taken as it stands.
constexpr std::string_view kFirstLine = "# Settings of Quenderlane. Its last line says where they end.";
constexpr std::string_view kLastLine = "# End of settings";

// Counts only a whole line: a value that quotes the text in mid-line is passed over, and the
// search goes on one character later. A carriage return may follow, for files with Windows line
// ends.
bool HasLine(std::string_view text, std::string_view line) {
    for (size_t at = text.find(line); at != std::string_view::npos; at = text.find(line, at + 1)) {
        const size_t end = at + line.size();
        const bool starts = at == 0 || text[at - 1] == '\n';
        if (starts && (end == text.size() || text[end] == '\n' || text[end] == '\r')) return true;
    }
    return false;
}

/// Refuses a file that lost its end, so that nothing replaces what it held.
void CheckWhole(std::string_view text, const Path& file) {
    constexpr std::string_view kRemedy = "Mend it, or remove it to start with the default settings.";
    if (TrimRight(text).empty()) throw Error(Format("%s is empty. %s", file, kRemedy));
    if (text.starts_with(kFirstLine) && !HasLine(text, kLastLine)) {
        throw Error(Format("%s is cut short: its last line \"%s\" is missing. %s", file, kLastLine, kRemedy));
    }
}

toml::table ReadDocument(const Path& file) {
    const std::optional<ByteBuffer> content = ReadFile(file);
    // Only a file that does not exist gives an empty document. Any other failure must throw, or
    // the next Write would take the settings for empty and replace them.
    if (!content && errno != ENOENT) throw FileError("read", file);
    if (!content) return toml::table();
    CheckWhole(AsText(*content), file);
    return Parse(AsText(*content), file);
}

// Arrays, floats, dates, nested tables and keys outside a section get no entry here. They survive
// a Write that does not name them, because it edits the parsed document and not these maps. A
// boolean true becomes 1, so GetInt can read it.
CRegProfile::Sections SectionsOf(const toml::table& document) {
    CRegProfile::Sections sections;
    for (const auto& [sectionName, node] : document) {
        if (!node.is_table()) continue;
        CRegProfile::Section& section = sections[std::string(sectionName.str())];
        for (const auto& [key, value] : *node.as_table()) {
            const std::string name(key.str());
            if (value.is_integer()) section[name] = value.as_integer()->get();
            if (value.is_boolean()) section[name] = int64_t{value.as_boolean()->get()};
            if (value.is_string()) section[name] = value.as_string()->get();
        }
    }
    return sections;
}

/// The spelling under which the table holds the name, or the name itself.
std::string SpellingIn(const toml::table& table, const std::string& name) {
    for (const auto& [key, value] : table) {
        if (EqualsNoCase(key.str(), name)) return std::string(key.str());
    }
    return name;
}

// Section and name take the spelling that the file already uses: a change to "log" edits an
// existing [Log] and adds no second section that differs in case alone.
void Apply(const CRegProfile::Change& change, toml::table& document) {
    const std::string sectionName = SpellingIn(document, change.section);
    if (change.name.empty()) {
        document.erase(sectionName);
        return;
    }
    // A plain value under the section's name gives way to a table; without one, as_table() would
    // return null.
    if (!document[sectionName].is_table()) document.insert_or_assign(sectionName, toml::table());
    toml::table& section = *document[sectionName].as_table();
    const std::string name = SpellingIn(section, change.name);
    if (change.value) {
        std::visit([&](const auto& value) { section.insert_or_assign(name, value); }, *change.value);
    } else {
        section.erase(name);
    }
}

std::string Serialize(const toml::table& document) {
    std::ostringstream text;
    text << kFirstLine << "\n\n"
         << toml::toml_formatter(document, toml::format_flags::allow_literal_strings) << "\n\n"
         << kLastLine << '\n';
    return text.str();
}

}  // namespace

CRegProfile::CRegProfile(Path file) : m_file(std::move(file)) {
    Reload();
}

// The document is read and checked before the assignment, so a throw leaves the old values in
// place. It takes no folder lock, as writers swap in a whole file by rename.
void CRegProfile::Reload() {
    const std::lock_guard lock(m_mutex);
    m_sections = SectionsOf(ReadDocument(m_file));
}

// Gives out a copy, since another thread may replace m_sections once the lock is released.
std::optional<CRegProfile::Value> CRegProfile::Find(std::string_view section, std::string_view name) const {
    const std::lock_guard lock(m_mutex);
    const auto values = m_sections.find(section);
    if (values == m_sections.end()) return std::nullopt;
    const auto value = values->second.find(name);
    return value == values->second.end() ? std::nullopt : std::optional(value->second);
}

bool CRegProfile::Has(std::string_view section, std::string_view name) const {
    return Find(section, name).has_value();
}

// The kind must match: a number stored as text, such as "5", gives the fallback.
int32_t CRegProfile::GetInt(std::string_view section, std::string_view name, int32_t fallback) const {
    const std::optional<Value> value = Find(section, name);
    return value && holds_alternative<int64_t>(*value) ? static_cast<int32_t>(get<int64_t>(*value)) : fallback;
}

std::string CRegProfile::GetString(std::string_view section, std::string_view name, std::string_view fallback) const {
    const std::optional<Value> value = Find(section, name);
    return value && holds_alternative<std::string>(*value) ? get<std::string>(*value) : std::string(fallback);
}

std::optional<ByteBuffer> CRegProfile::GetBinary(std::string_view section, std::string_view name) const {
    const std::optional<Value> value = Find(section, name);
    return value && holds_alternative<std::string>(*value) ? FromHex(get<std::string>(*value)) : std::nullopt;
}

bool CRegProfile::WriteInt(std::string_view section, std::string_view name, int64_t value) {
    return Write({{std::string(section), std::string(name), value}});
}

bool CRegProfile::WriteString(std::string_view section, std::string_view name, std::optional<std::string_view> text) {
    Change change{std::string(section), std::string(name)};
    if (text) change.value = std::string(*text);
    return Write({change});
}

bool CRegProfile::WriteBinary(std::string_view section, std::string_view name, ByteView bytes) {
    return WriteString(section, name, ToHex(bytes));
}

bool CRegProfile::Write(const std::vector<Change>& changes) {
    if (m_readOnly) return true;
    try {
        // The folder is what gets locked, since every write replaces the file.
        const File folder = File::Open(m_file.parent_path(), File::Mode::Read);
        // The lock comes before the reading. Otherwise a change that another program made between
        // our read and our rename would be lost.
        if (!Lock(folder, LockKind::Exclusive)) throw FileError("lock", m_file);
        // The rename would replace even a file that its owner made read-only.
        std::error_code missing;
        const auto permissions = std::filesystem::status(m_file, missing).permissions();
        if (!missing && (permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
            throw Error(Format("%s is read-only", m_file));
        }

        toml::table document = ReadDocument(m_file);
        const toml::table before = document;
        for (const Change& change : changes) Apply(change, document);
        if (document != before) {
            const std::string text = Serialize(document);
            // The text is parsed back before it is saved, so that one which does not parse, or
            // reads as other values, never replaces a good file.
            if (Parse(text, m_file) != document) throw Error(Format("%s can hold only UTF-8 texts", m_file));
            SaveAtomically(m_file, AsBytes(text));
        }

        // Taken only now, so that readers do not wait for the disk. The memory takes the whole
        // document, with what other programs wrote, even when nothing had to be saved.
        const std::lock_guard lock(m_mutex);
        m_sections = SectionsOf(document);
        return true;
    } catch (const Error& error) {
        TraceReport(TraceLevel::Error, "Settings not written: %s", error.what());
        return false;
    }
}

}  // namespace ql

// The settings store: named values in sections, kept in settings.toml. Any thread may use it.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/Ascii.h"
#include "platform/File.h"

namespace ql {

/// Reads are served from memory. A write takes up what other programs wrote meanwhile and replaces the file by
/// rename. Names compare without case.
class CRegProfile {
public:
    using Value = std::variant<int64_t, std::string>;

    /// Without a value it deletes the name; without a name, the section.
    struct Change {
        std::string section;
        std::string name;
        std::optional<Value> value;
    };

    /// A missing file is an empty store. Throws Error for one that cannot be read, is empty, was cut short or does not
    /// parse; such a file is never written over.
    explicit CRegProfile(Path file);

    /// From now on every write reports success and changes nothing.
    void SetReadOnly() { m_readOnly = true; }
    bool IsReadOnly() const { return m_readOnly; }
    const Path& FilePath() const { return m_file; }
    /// Takes up what other programs wrote. Throws like the constructor.
    void Reload();

    bool Has(std::string_view section, std::string_view name) const;
    int32_t GetInt(std::string_view section, std::string_view name, int32_t fallback) const;
    std::string GetString(std::string_view section, std::string_view name, std::string_view fallback = {}) const;
    std::optional<ByteBuffer> GetBinary(std::string_view section, std::string_view name) const;

    bool WriteInt(std::string_view section, std::string_view name, int64_t value);
    /// No text deletes the value; an empty name deletes the section.
    bool WriteString(std::string_view section, std::string_view name, std::optional<std::string_view> text);
    bool WriteBinary(std::string_view section, std::string_view name, ByteView bytes);
    /// Many changes in one write.
    bool Write(const std::vector<Change>& changes);

    using Section = std::map<std::string, Value, LessNoCase>;
    using Sections = std::map<std::string, Section, LessNoCase>;

private:
    std::optional<Value> Find(std::string_view section, std::string_view name) const;

    const Path m_file;
    std::atomic<bool> m_readOnly = false;
    mutable std::mutex m_mutex;
    Sections m_sections;
};

}  // namespace ql

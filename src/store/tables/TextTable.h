// Gives each distinct text an id, once: user names in one table, subjects, titles and URLs in another.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/Ids.h"
#include "core/SavedTable.h"

namespace ql {

enum class TextTableKind { UserNames, MiscTexts };

inline constexpr std::string_view kUnknownText = " ";

/// Locks itself; lookups of known texts share the lock. Texts are compared without regard to case and leading blanks;
/// the first spelling is kept.
class CTextTable final : public SavedTable {
public:
    explicit CTextTable(TextTableKind kind);
    ~CTextTable() override;

    /// Adds the text when it is new. It ends at its first NUL; an empty one is taken as "<>". -1 when no id is left.
    TextId GetId(std::string_view text);
    /// -1 when the text is absent.
    TextId FindId(std::string_view text) const;
    /// One blank for an unknown id.
    std::string GetText(TextId id) const;
    size_t Count() const;
    /// Every id with its text, as a copy taken under the lock.
    std::vector<std::pair<TextId, std::string>> CopyAll() const;

    std::string_view FileName() const override;
    ByteBuffer Save() const override;
    bool Load(ByteView file) override;
    void Clear() override;
    void Salvage() override;
    KeptRows Kept() const override;

private:
    class Texts;

    TextId FindNormalised(std::string_view text) const;

    const TextTableKind m_kind;
    mutable std::mutex m_replaceMutex;  ///< keeps Load and Clear away from a save
    mutable std::shared_mutex m_mutex;  ///< shared by lookups, which the parsers and the log writers make at once
    std::unique_ptr<Texts> m_texts;
    std::unique_ptr<Texts> m_salvaged;  ///< of the last `Load` that failed
};

}  // namespace ql

// The journal volog/TmpUrlList.dat, in which the web sessions note the pages that they find while tracing. It is merged
// into the rules database when tracing stops, and before it starts again.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/RatingLevels.h"
#include "platform/Address.h"
#include "platform/File.h"

namespace ql {

class RulesFile;
class Workspace;

enum class JournalEntryType : uint32_t { Url = 0, ActiveContent = 1, RatedUrl = 3 };

struct JournalEntry {
    JournalEntryType type{};
    Ipv4Address server{};
    uint32_t mask1 = 0;
    uint32_t mask2 = 0;
    std::string text{};
    CRatingLevels levels{};
};

/// Visits the usable entries, and returns the length of the whole records: what follows them is torn or damaged.
size_t ReadJournal(ByteView journal, const std::function<void(const JournalEntry&)>& visit);

/// Callable from any thread. Nothing here throws; failures are traced.
class CUrlJournal {
public:
    CUrlJournal(const Workspace& workspace, const RulesFile& rules) : m_workspace(workspace), m_rules(rules) {}

    /// Merges what the last run left, then opens the journal for writing.
    bool Reopen();
    /// Closes, merges and deletes the journal. It is kept for the next merge when the database cannot take it.
    void Merge();

    /// A categorized URL or a page with active content. Both do nothing while the journal is closed.
    void WriteEntry(JournalEntryType type, Ipv4Address server, uint32_t mask1, uint32_t mask2, std::string_view text);
    void WriteRatedUrl(Ipv4Address server, std::string_view text, const CRatingLevels& levels);

private:
    Path FilePath() const;
    void Write(ByteView record);

    const Workspace& m_workspace;
    const RulesFile& m_rules;
    std::mutex m_mutex;
    File m_file;
    uint64_t m_size = 0;
};

}  // namespace ql

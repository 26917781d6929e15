#include "rules/urls/UrlJournal.h"

#include "core/Trace.h"
#include "core/Workspace.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "rules/db/RulesFile.h"
#include "rules/urls/UrlDB.h"

namespace ql {
namespace {

constexpr size_t kMaxText = 999;

// The text follows; after a rated URL's, a byte count and the entries of each rating system.
struct [[gnu::packed]] JournalHeader {
    JournalEntryType type;
    Ipv4Address server;
    uint32_t mask1;
    uint32_t mask2;
    uint32_t textLength;
};
static_assert(sizeof(JournalHeader) == 20);

ByteBuffer Encode(JournalEntryType type, Ipv4Address server, uint32_t mask1, uint32_t mask2, std::string_view text) {
    text = text.substr(0, kMaxText);
    ByteBuffer record;
    ByteWriter out(record);
    out.Write(JournalHeader{type, server, mask1, mask2, static_cast<uint32_t>(text.size())});
    out.Text(text);
    return record;
}

// False when a block has an odd size; the reader is past the record all the same.
bool ReadLevels(ByteReader& in, CRatingLevels& levels) {
    bool whole = true;
    for (std::vector<RatingEntry>& entries : levels.systems) {
        ByteReader block(in.Bytes(in.U32LE()));
        while (block.Remaining() >= sizeof(RatingEntry)) entries.push_back(block.Read<RatingEntry>());
        whole = whole && block.AtEnd();
    }
    return whole;
}

void Store(CUrlDB& urls, const JournalEntry& entry) {
    switch (entry.type) {
        case JournalEntryType::Url:
            urls.AddUrlText(entry.text, entry.server, {entry.mask1, entry.mask2});
            break;
        case JournalEntryType::ActiveContent:
            urls.AddActiveUrl(entry.server, entry.text, {entry.mask1, entry.mask2});
            break;
        case JournalEntryType::RatedUrl:
            urls.AddRatedUrl(entry.server, entry.text, entry.levels);
            break;
    }
}

}  // namespace

size_t ReadJournal(ByteView journal, const std::function<void(const JournalEntry&)>& visit) {
    ByteReader in(journal);
    while (true) {
        const size_t start = in.Position();
        const auto header = in.Read<JournalHeader>();
        JournalEntry entry{header.type, header.server, header.mask1, header.mask2,
                           std::string(in.Text(header.textLength).substr(0, kMaxText))};
        const bool usable = entry.type == JournalEntryType::RatedUrl
                                ? ReadLevels(in, entry.levels)
                                : entry.type == JournalEntryType::Url || entry.type == JournalEntryType::ActiveContent;
        if (in.Overrun()) return start;
        if (usable && !entry.text.empty()) visit(entry);
    }
}

Path CUrlJournal::FilePath() const {
    return m_workspace.LogFolder() / "TmpUrlList.dat";
}

bool CUrlJournal::Reopen() {
    Merge();
    if (m_workspace.IsViewing()) return false;

    const std::lock_guard lock(m_mutex);
    m_file = File::Open(FilePath(), File::Mode::OpenOrCreate);
    // What a failed merge has kept is continued after its last whole record.
    const std::optional<ByteBuffer> kept = m_file ? m_file.ReadAll() : std::nullopt;
    if (kept) m_size = ReadJournal(*kept, [](const JournalEntry&) {});
    if (kept && m_file.Truncate(m_size)) return true;
    TraceWrite("%s\r\n", FileError("open", FilePath()).what());
    m_file.Close();
    return false;
}

void CUrlJournal::Merge() {
    const std::lock_guard lock(m_mutex);
    m_file.Close();
    const std::optional<ByteBuffer> journal = m_workspace.IsViewing() ? std::nullopt : ReadFile(FilePath());
    if (!journal) return;
    try {
        if (!journal->empty()) {
            const std::unique_ptr<Database> database = m_rules.Open();
            Transaction transaction(*database);
            CUrlDB urls(*database);
            ReadJournal(*journal, [&urls](const JournalEntry& entry) { Store(urls, entry); });
            transaction.Commit();
        }
        std::error_code ignored;  // merging it again adds nothing
        std::filesystem::remove(FilePath(), ignored);
    } catch (const Error& error) {
        TraceWrite("Can't open URLs Table from Rules.mdb: %s\r\n", error.what());
    }
}

void CUrlJournal::WriteEntry(JournalEntryType type, Ipv4Address server, uint32_t mask1, uint32_t mask2,
                             std::string_view text) {
    if (type == JournalEntryType::Url || type == JournalEntryType::ActiveContent) {
        Write(Encode(type, server, mask1, mask2, text));
    }
}

void CUrlJournal::WriteRatedUrl(Ipv4Address server, std::string_view text, const CRatingLevels& levels) {
    ByteBuffer record =
        Encode(JournalEntryType::RatedUrl, server, static_cast<uint32_t>(levels.systems.size()), 0, text);
    ByteWriter out(record);
    for (const std::vector<RatingEntry>& entries : levels.systems) {
        out.U32LE(static_cast<uint32_t>(entries.size() * sizeof(RatingEntry)));
        for (const RatingEntry entry : entries) out.Write(entry);
    }
    Write(record);
}

void CUrlJournal::Write(ByteView record) {
    const std::lock_guard lock(m_mutex);
    if (!m_file) return;
    if (m_file.WriteAt(m_size, record)) {
        m_size += record.size();
        return;
    }
    // A torn record may only be the last.
    TraceWrite("%s\r\n", FileError("write", FilePath()).what());
    m_file.Close();
}

}  // namespace ql

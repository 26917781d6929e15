#include "store/tree/TreeFile.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/Error.h"

namespace ql {
namespace {

constexpr std::string_view kMagic{"QZTreeMDB\0", 10};
constexpr uint32_t kCapacityStep = 4096;
constexpr size_t kHeaderSize = 42;
constexpr size_t kCursorsSize = kOrderings * sizeof(NodeOffset);

namespace Version {
constexpr uint32_t kThreeOrderings = 0;  ///< has neither magic nor version
constexpr uint32_t kUnreadable = 1;
constexpr uint32_t kBeforeImap = 2;
constexpr uint32_t kBeforeHostNames = 3;
constexpr uint32_t kCurrent = 4;
}  // namespace Version

struct Body {
    std::vector<TreeNode> nodes;
    NodeOffset freeHead = kNoNode;
};

struct Sizes {
    uint32_t used = 0;
    size_t count = 0;
    NodeOffset freeHead = kNoNode;
};

/// Reads the magic and the version that follows it; the oldest files have neither and start with their sizes.
uint32_t ReadVersion(ByteReader& in) {
    if (!AsText(in.Rest()).starts_with(kMagic)) return Version::kThreeOrderings;
    in.Skip(kMagic.size());
    return in.U32LE();
}

/// Reads what follows the version, up to the nodes, and checks it against the size of the whole file.
Sizes ReadSizes(ByteReader& in, uint64_t fileSize, NodeOffset nodeSize) {
    const uint32_t capacity = in.U32LE();
    const uint32_t used = in.U32LE();
    const NodeOffset freeHead = in.I32LE();
    in.Skip(kCursorsSize);
    if (in.Overrun() || used > fileSize - std::min<uint64_t>(fileSize, in.Position()))
        throw Error("the file is cut short");
    const size_t count = used / nodeSize;
    if (used % nodeSize != 0 || count > capacity || count > NodeBlock::kMaxNodes) throw Error("its sizes do not agree");
    return {used, count, freeHead};
}

void WriteHeader(ByteWriter& out, size_t count, NodeOffset freeHead) {
    out.Text(kMagic);
    out.U32LE(Version::kCurrent);
    out.U32LE(static_cast<uint32_t>((count / kCapacityStep + 1) * kCapacityStep));
    out.U32LE(static_cast<uint32_t>(count * sizeof(TreeNode)));
    out.I32LE(freeHead);
    out.Zeros(kCursorsSize);  // each ordering's cursor stands at the root
}

/// Nodes with fewer orderings are widened to the current size, and their links with them.
Body ReadBody(ByteReader& in, uint64_t fileSize, Ordering orderings) {
    const NodeOffset nodeSize = NodeBlock::kNodeSize - (kOrderings - orderings) * NodeOffset{sizeof(NodeLinks)};
    const Sizes sizes = ReadSizes(in, fileSize, nodeSize);
    const uint32_t used = sizes.used;
    const auto widen = [&](NodeOffset offset) {
        constexpr NodeOffset kNeverValid = -2;
        if (offset == kNoNode) return kNoNode;
        const bool isNode = offset >= 0 && static_cast<uint32_t>(offset) < used && offset % nodeSize == 0;
        return isNode ? offset / nodeSize * NodeBlock::kNodeSize : kNeverValid;
    };
    Body body{.nodes = std::vector<TreeNode>(sizes.count), .freeHead = widen(sizes.freeHead)};
    for (TreeNode& node : body.nodes) {
        if (orderings == kOrderings) {
            node = in.Read<TreeNode>();
            continue;
        }
        node.values = in.Read<NodeValues>();
        if (node.values.Kind() == NodeKind::Free) node.values.key = widen(node.values.key);
        in.Skip(sizeof node.itemHandle);
        for (Ordering ordering = 0; ordering < orderings; ++ordering) {
            const auto links = in.Read<NodeLinks>();
            node.links[ordering] = {widen(links.parent), widen(links.firstChild), widen(links.previous),
                                    widen(links.next)};
        }
    }
    return body;
}

void RenumberCodes(std::vector<TreeNode>& nodes) {
    for (TreeNode& node : nodes) {
        const int32_t protocol = node.values.key / 2 & 15;
        if (node.values.Kind() == NodeKind::Protocol && protocol > static_cast<int32_t>(SessionType::Other))
            node.values.key = (node.values.key & 0xFFE1) | (protocol + 1) * 2;
    }
}

void ClearServerTexts(std::vector<TreeNode>& nodes) {
    for (TreeNode& node : nodes)
        if (node.values.Kind() == NodeKind::Server) node.values.detail = 0;
}

/// The oldest files lack the ordering by rules, so their sessions are filed anew.
SessionTree Refile(const SessionTree& old) {
    SessionTree tree(TreeKind::Sessions);
    for (const NodeOffset leaf : old.LeavesByAge()) {
        EventRecord record = old.RecordOf(leaf);
        record.clientUser = record.connectedServer = record.url = 0;
        if (!tree.InsertRecord(record, old.Block()[leaf].values.flags)) throw Error("it holds too many sessions");
    }
    return tree;
}

}  // namespace

size_t TreeFileSize(const NodeBlock& block) {
    return kHeaderSize + block.Bytes().size();
}

void WriteTreeFile(const NodeBlock& block, ByteBuffer& file) {
    ByteWriter out(file);
    WriteHeader(out, block.Bytes().size() / sizeof(TreeNode), block.FreeHead());
    out.Bytes(block.Bytes());
}

SessionTree ReadTreeFile(TreeKind kind, ByteView bytes) {
    ByteReader in(bytes);
    const uint32_t version = ReadVersion(in);
    if (version == Version::kUnreadable || (version == Version::kThreeOrderings && kind == TreeKind::Blocks))
        throw Error("it is no tree file of a known version");

    Body body = ReadBody(in, bytes.size(), version == Version::kThreeOrderings ? 3 : kOrderings);
    if (version == Version::kBeforeImap) RenumberCodes(body.nodes);
    if (version <= Version::kBeforeHostNames) ClearServerTexts(body.nodes);
    SessionTree tree(kind, NodeBlock(body.nodes, body.freeHead));
    return version == Version::kThreeOrderings ? Refile(tree) : std::move(tree);
}

SessionTree OpenTreeFile(TreeKind kind, File file) {
    const auto fail = [] { throw std::system_error(errno, std::generic_category()); };
    ByteBuffer header(kHeaderSize);
    const std::optional<size_t> read = file.ReadAt(0, header);
    if (!read) fail();
    header.resize(*read);
    ByteReader in(header);
    const uint32_t version = ReadVersion(in);
    const auto readWhole = [&] {
        const std::optional<ByteBuffer> content = file.ReadAll();
        if (!content) fail();
        return ReadTreeFile(kind, *content);
    };
    // Older files are rewritten by the next save anyway.
    if (in.Overrun() || version < Version::kCurrent) return readWhole();

    const uint64_t size = file.Size();
    const Sizes sizes = ReadSizes(in, size, NodeBlock::kNodeSize);
    ByteBuffer saved;
    ByteWriter out(saved);
    WriteHeader(out, sizes.count, sizes.freeHead);
    const bool isSaved = saved == header && size == kHeaderSize + sizes.used;

    std::optional<NodeBlock> block = NodeBlock::Map(file, kHeaderSize, sizes.count, sizes.freeHead);
    if (!block) return readWhole();
    block->SetSavedInFile(isSaved);
    return SessionTree(kind, *std::move(block));
}

}  // namespace ql

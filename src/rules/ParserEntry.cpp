#include "rules/ParserEntry.h"

namespace ql {

void CParserList::Add(const CParserEntry& entry) {
    Append(entry.id, std::make_shared<const CParserEntry>(entry));
}

CParserList::Pointer CParserList::FindByQZID(ParserId parserId) const {
    Pointer last;
    for (const Pointer& entry : All()) {
        if (entry->parserId == parserId) last = entry;
    }
    return last;
}

}  // namespace ql

#include "views/content/BrowserSearch.h"

#include <QTextBlock>
#include <QTextDocument>

namespace ql {
namespace {

constexpr int kBlocksPerSearchStep = 2000;

}  // namespace

SearchStep BrowserSearch::SearchOn(const Keyword& keyword) {
    QTextDocument& document = *m_view.document();
    const QTextCursor selection = m_view.textCursor();
    QTextBlock block = m_block < 0 ? document.findBlock(selection.selectionEnd()) : document.findBlockByNumber(m_block);
    const int from = m_block < 0 ? selection.selectionEnd() - block.position() : 0;
    for (int step = 0; block.isValid() && step < kBlocksPerSearchStep; block = block.next(), ++step) {
        const QString text = block.text();
        const int start = step == 0 ? std::clamp(from, 0, static_cast<int>(text.size())) : 0;
        const QByteArray utf8 = text.toUtf8();
        const size_t byteStart = static_cast<size_t>(text.left(start).toUtf8().size());
        const std::optional<TextMatch> match =
            keyword.Find({utf8.constData(), static_cast<size_t>(utf8.size())}, byteStart);
        if (!match) continue;
        const auto position = [&](size_t bytes) {
            return block.position() +
                   static_cast<int>(QString::fromUtf8(utf8.constData(), static_cast<qsizetype>(bytes)).size());
        };
        QTextCursor found(&document);
        found.setPosition(position(match->start));
        found.setPosition(position(match->end), QTextCursor::KeepAnchor);
        m_view.setTextCursor(found);
        m_block = -1;
        return SearchStep::Found;
    }
    if (!block.isValid()) {
        m_block = -1;
        return SearchStep::Completed;
    }
    m_block = block.blockNumber();
    return SearchStep::Unfinished;
}

}  // namespace ql

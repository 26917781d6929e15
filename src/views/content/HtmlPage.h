// The page of a logged web reply, made fit for showing: head split off, content inflated, text decoded, and every
// bound checked that keeps a hostile page from holding up the window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql {

enum class PageFault {
    None,
    NotHtml,        ///< no head, no text/html content type, or no markup
    UnknownCoding,  ///< a content coding other than gzip and deflate
    BrokenCoding,   ///< it does not inflate
    TooLarge,
    TooDeep,  ///< its elements nest deeper than the renderer can lay out in time
};

struct PageLimits {
    /// Of the markup, after inflating. A larger page would hold up the window while the renderer lays it out.
    size_t largestPage = 2 << 20;
    int deepestNesting = 100;
};

struct HtmlPage {
    PageFault fault = PageFault::None;
    /// From `<html` (with any attributes) or the first graphic character, up to and with the first `</html>`.
    std::string markup;
    /// Of the head, else of a meta element; empty when neither names one.
    std::string charset;
};

/// From the bytes that the server sent: its head, then the content.
HtmlPage SplitHttpResponse(std::string_view reply, const PageLimits& limits = {});
/// For a document fetched anew, whose head the fetch has read already.
HtmlPage PageOfDocument(std::string contentType, std::string body, const PageLimits& limits = {});

/// The markup as UTF-8: in the chosen character set when there is one, else in the page's, else as UTF-8 when it is
/// that, else as Windows-1252. A set that iconv does not know is passed over.
std::string DecodePage(const HtmlPage& page, const std::string& chosenCharset = {});

}  // namespace ql

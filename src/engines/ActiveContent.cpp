/*
 * Narrows a request down to what a page or a Java class really holds. A reply is first split and,
 * if need be, inflated, and then takes the same path as bare content: a class file goes to the
 * class reader, anything else to the HTML scanner.
 */
#include "engines/ActiveContent.h"

#include "core/text/Search.h"
#include "engines/HtmlScanner.h"
#include "engines/Inflate.h"
#include "engines/JavaClass.h"
#include "mail/HeaderSearch.h"
#include "mail/Lines.h"

namespace ql {
namespace {

constexpr size_t kLargestInflatedPage = size_t{16} << 20;

bool IsCompressed(std::string_view header) {
    const std::string encoding = FindHeaderField(header, "Content-Encoding:", kHeaderField).value_or("");
    return FindKeyword(encoding, "gzip", kAnyCase) || FindKeyword(encoding, "deflate", kAnyCase);
}

}  // namespace

std::optional<ContentCheckResult> FindActiveContent(const ContentCheckResult& request, std::string_view content) {
    const bool isClass = IsJavaClass(content);
    const HtmlFindings page = isClass ? HtmlFindings{} : ScanHtml(content);
    ContentCheckResult found{.activeX = request.activeX && page.activeX,
                             .javaScript = request.javaScript && page.javaScript,
                             .vbScript = request.vbScript && page.vbScript,
                             .plugIn = request.plugIn && page.plugIn};
    // The kind leaves its default only on a hit, so an applet request that finds nothing can still
    // equal the empty result below.
    if (request.kind == ContentCheckKind::Applet && (isClass || page.applet)) found.kind = request.kind;
    if (request.kind == ContentCheckKind::AppletBehaviour && isClass) {
        // Asked for 0x3, a class that shows 0x202 yields 0x2.
        found.appletBehaviour = request.appletBehaviour & FindAppletBehaviour(content);
        if (found.appletBehaviour != 0) found.kind = request.kind;
    }
    return found == ContentCheckResult{} ? std::nullopt : std::optional(found);
}

std::optional<ContentCheckResult> FindActiveContentInReply(const ContentCheckResult& request, std::string_view reply) {
    const auto split = SplitAtEmptyLine(reply);
    if (!split) return std::nullopt;
    const std::string inflated = IsCompressed(split->header) ? Inflate(split->body, kLargestInflatedPage) : "";
    // A body from which nothing could be inflated is scanned as it came.
    return FindActiveContent(request, inflated.empty() ? split->body : inflated);
}

}  // namespace ql

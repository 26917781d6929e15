/*
 * Finds active content in one pass over the page, without building a tree. The helpers share a
 * view of the unread text and cut what they take off its front, so each call goes on where the
 * last one stopped. ScanHtml() looks for the next tag, ScanTag() takes its attributes one by one,
 * and both the attributes and the tag's name add to the same findings, which are never taken back.
 */
#include "engines/HtmlScanner.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "core/Ascii.h"
#include "core/text/Search.h"

namespace ql {
namespace {

constexpr std::string_view kSpace = " \t\r\n\f";
// The length of "javascript:", the longest prefix that a result of StartOfUrl() is compared with.
constexpr size_t kLongestScheme = 11;

/// Elements whose content is no markup.
constexpr std::string_view kRawTextElements[] = {"script", "style", "textarea", "title", "xmp"};
constexpr std::string_view kUrlAttributes[] = {"action",     "background", "codebase", "data", "dynsrc",
                                               "formaction", "href",       "lowsrc",   "src",  "xlink:href"};

bool IsAmong(std::string_view name, std::span<const std::string_view> names) {
    return std::ranges::any_of(names, [name](std::string_view known) { return EqualsNoCase(name, known); });
}

// An end of npos takes all the rest. The prefix is removed by the size really taken, since
// removing more than there is would be undefined.
std::string_view TakeUpTo(std::string_view& text, size_t end) {
    const std::string_view taken = text.substr(0, end);
    text.remove_prefix(taken.size());
    return taken;
}

bool Take(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

/// Takes one character off an attribute's value, resolving the references that can spell a scheme.
char TakeValueCharacter(std::string_view& value) {
    if (Take(value, "&colon;")) return ':';
    if (Take(value, "&Tab;") || Take(value, "&NewLine;")) return '\t';
    // The value must not be empty here, which StartOfUrl() checks. An ampersand that starts no
    // known reference stands for itself.
    if (!Take(value, "&#")) return TakeUpTo(value, 1)[0];
    const bool isHex = Take(value, "x") || Take(value, "X");
    const auto digits = TakeUpTo(value, value.find_first_not_of(isHex ? "0123456789abcdefABCDEF" : "0123456789"));
    Take(value, ";");
    // "&#x6A;" and "&#106" both give 'j'. A number that does not parse as a byte becomes '?',
    // which matches no scheme.
    return static_cast<char>(ParseNumber<uint8_t>(digits, isHex ? 16 : 10).value_or('?'));
}

/// The start of a URL in lower case, without the blanks and control characters that browsers pass over.
std::string StartOfUrl(std::string_view value) {
    // " Java&Tab;Script:run()" gives "javascript:": the blank and the tab are left out, and the
    // loop stops at eleven characters.
    std::string start;
    while (!value.empty() && start.size() < kLongestScheme) {
        const char c = TakeValueCharacter(value);
        if (c != ' ' && !IsControl(c)) start += ToLower(c);
    }
    return start;
}

struct Attribute {
    std::string_view name;
    std::string_view value;
};

/// Nothing at the end of the tag.
std::optional<Attribute> TakeAttribute(std::string_view& text) {
    text = TrimLeft(text, " \t\r\n\f/");
    if (text.empty() || Take(text, ">")) return std::nullopt;
    // The search starts at 1, so a leading '=' belongs to the name: "=a=b" is "=a" with the value
    // "b".
    Attribute attribute{.name = TakeUpTo(text, text.find_first_of(" \t\r\n\f/=>", 1))};
    text = TrimLeft(text, kSpace);
    if (!Take(text, "=")) return attribute;
    text = TrimLeft(text, kSpace);
    if (text.starts_with('"') || text.starts_with('\'')) {
        const std::string_view quote = TakeUpTo(text, 1);
        // A '>' between quotes does not end the tag. If the closing quote is missing, the value
        // runs to the end of the page.
        attribute.value = TakeUpTo(text, text.find(quote));
        Take(text, quote);
    } else {
        // Unlike in a name, a slash does not end the value, since URLs contain it.
        attribute.value = TakeUpTo(text, text.find_first_of(" \t\r\n\f>"));
    }
    return attribute;
}

// Expects the opening "<!--" to be taken already. An early return leaves the content to the main
// loop, which scans it as markup; a comment that is never closed takes the rest of the page.
void SkipComment(std::string_view& text) {
    // Some browsers read the content of a conditional comment.
    if (StartsWithNoCase(text, "[if") || Take(text, ">") || Take(text, "->")) return;
    while (!text.empty() && !Take(text, "-->") && !Take(text, "--!>")) TakeUpTo(text, text.find('-', 1));
}

void NoteAttribute(const Attribute& attribute, HtmlFindings& findings) {
    // A handler's value is script without any scheme, whereas a URL attribute counts only when it
    // starts with one.
    const bool isHandler =
        attribute.name.size() > 2 && StartsWithNoCase(attribute.name, "on") && !attribute.value.empty();
    if (!isHandler && !IsAmong(attribute.name, kUrlAttributes)) return;
    const std::string start = StartOfUrl(attribute.value);
    if (start.starts_with("vbscript:")) {
        findings.vbScript = true;
    } else if (isHandler || start.starts_with("javascript:")) {
        findings.javaScript = true;
    }
}

/// The result is the tag's name.
std::string_view ScanTag(std::string_view& text, HtmlFindings& findings) {
    const std::string_view name = TakeUpTo(text, text.find_first_of(" \t\r\n\f/>"));
    // Attributes come in any order, so these are gathered first and judged once the whole tag is
    // read.
    bool hasClassId = false;
    bool namesVbScript = false;
    while (const auto attribute = TakeAttribute(text)) {
        NoteAttribute(*attribute, findings);
        const auto is = [&](std::string_view wanted) { return EqualsNoCase(attribute->name, wanted); };
        if (is("classid") && StartOfUrl(attribute->value).starts_with("clsid")) hasClassId = true;
        if ((is("language") || is("type")) && FindKeyword(attribute->value, "vbs", kAnyCase)) namesVbScript = true;
    }
    // A script element counts as JavaScript unless an attribute names VBScript. The conditional
    // yields the field itself, so the assignment sets the chosen one.
    if (EqualsNoCase(name, "script")) (namesVbScript ? findings.vbScript : findings.javaScript) = true;
    if (EqualsNoCase(name, "object")) (hasClassId ? findings.activeX : findings.plugIn) = true;
    if (EqualsNoCase(name, "embed")) findings.plugIn = true;
    if (EqualsNoCase(name, "applet")) findings.applet = true;
    return name;
}

}  // namespace

HtmlFindings ScanHtml(std::string_view page) {
    HtmlFindings findings;
    bool rawTextIsCertain = true;
    for (TakeUpTo(page, page.find('<')); Take(page, "<"); TakeUpTo(page, page.find('<'))) {
        if (Take(page, "!--")) {
            SkipComment(page);
        } else if (!page.empty() && IsLetter(page[0])) {
            const std::string_view name = ScanTag(page, findings);
            // Inside these two, the same elements do hold markup.
            if (EqualsNoCase(name, "svg") || EqualsNoCase(name, "math")) rawTextIsCertain = false;
            // Script text may contain '<', so scanning resumes at the matching end tag, or stops
            // if there is none.
            if (rawTextIsCertain && IsAmong(name, kRawTextElements)) {
                TakeUpTo(page, FindKeyword(page, "</" + std::string(name), kAnyCase).value_or(page.size()));
            }
        }
    }
    return findings;
}

}  // namespace ql

#include "mail/Charset.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

#include "core/Ascii.h"
#include "core/text/Utf8.h"

namespace ql {
namespace {

struct IconvCloser {
    void operator()(void* converter) const { iconv_close(static_cast<iconv_t>(converter)); }
};

}  // namespace

std::optional<std::string> CharsetToUtf8(std::string_view text, std::string_view charset) {
    const std::string name = ToUpper(Trim(charset));
    if (name.empty() || name == "UNKNOWN") return std::nullopt;
    // Mailers declare ASCII for text that is not, which the display mode reads better than a refusal would.
    if (name == "UTF-8" || name == "UTF8" || name == "US-ASCII" || name == "ASCII" || IsAsciiText(text)) {
        return std::nullopt;
    }
    const iconv_t opened = iconv_open("UTF-8", name.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    const std::unique_ptr<void, IconvCloser> converter(opened);
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* to = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(opened, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1)) continue;
        if (errno != E2BIG) return std::nullopt;
        const size_t written = static_cast<size_t>(to - out.data());
        out.resize(out.size() * 2);
        to = out.data() + written;
        outLeft = out.size() - written;
    }
    iconv(opened, nullptr, nullptr, &to, &outLeft);
    out.resize(static_cast<size_t>(to - out.data()));
    return out;
}

}  // namespace ql

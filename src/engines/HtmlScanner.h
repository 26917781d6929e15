// Walks the tags of a page, much as a browser does, and notes what would run.
#pragma once

#include <string_view>

namespace ql {

struct HtmlFindings {
    bool activeX = false;
    bool javaScript = false;
    bool vbScript = false;
    bool plugIn = false;
    bool applet = false;
};

HtmlFindings ScanHtml(std::string_view page);

}  // namespace ql

// Finds scripts, controls, plug-ins and applets in web pages, and what a Java class is able to do.
#pragma once

#include <optional>
#include <string_view>

#include "engines/ContentCheckResult.h"

namespace ql {

/// What was both asked for and found in a page or a class file; nothing when that is nothing.
std::optional<ContentCheckResult> FindActiveContent(const ContentCheckResult& request, std::string_view content);

/// The same for a whole, de-chunked HTTP reply, whose body may be compressed.
std::optional<ContentCheckResult> FindActiveContentInReply(const ContentCheckResult& request, std::string_view reply);

}  // namespace ql

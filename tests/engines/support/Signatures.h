// A virus signature of our own, and files that bear it.
#pragma once

#include <string>
#include <string_view>

#include "support/TestHome.h"

namespace ql {

inline constexpr std::string_view kMarkedFile = "Some text, MARKED-FILE, and more text.";
inline constexpr std::string_view kMarkedFileVirus = "Doc.Dropper.Marked.UNOFFICIAL";

/// Names a folder in the settings, puts the signature there, and returns the signature file.
Path InstallSignature(TestHome& home);

/// An archive that holds a marked file.
std::string MarkedArchive(const char* name = "marked.zip");

}  // namespace ql

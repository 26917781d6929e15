// A folder that lasts as long as a test, and whole files as texts.
#pragma once

#include <string>

#include "platform/File.h"

namespace ql {

class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    ~TempFolder();

    const Path& Get() const { return m_path; }
    Path operator/(const Path& name) const { return m_path / name; }

private:
    Path m_path;
};

/// Empty when the file is missing.
std::string ReadText(const Path& path);
void WriteText(const Path& path, std::string_view text);

}  // namespace ql

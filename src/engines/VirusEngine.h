// Scans bytes for viruses with the signatures in a folder.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "engines/VirusReport.h"
#include "platform/Clock.h"
#include "platform/File.h"

struct cl_engine;

namespace ql {

/// One thread scans; any may call the rest. An empty path means the scanner library's own folder.
class VirusEngine {
public:
    /// Loads the signatures at the first call, and again when they have been updated. When the first load fails the
    /// engine stays unavailable until Unload.
    VirusScanResult Scan(const Path& folder, std::string_view content, bool unpackArchives);
    void Unload();

    static void ListViruses(const Path& folder, const VirusVisitor& visit);
    /// The time of the newest signature file.
    static std::optional<Seconds> SignatureTime(const Path& folder);

private:
    struct Loaded {
        std::shared_ptr<cl_engine> engine;  ///< Null after a failure.
        std::optional<Seconds> signatureTime;
    };

    std::shared_ptr<cl_engine> CurrentEngine(const Path& folder);

    std::mutex m_mutex;
    std::optional<Loaded> m_loaded;
};

/// When a file was last written.
std::optional<Seconds> FileTime(const Path& file);

}  // namespace ql

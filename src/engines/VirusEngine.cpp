/*
 * Scans memory through the ClamAV library with an engine that is built from a signature folder and
 * kept between scans. Scan gets it from CurrentEngine, which rebuilds it when the newest signature
 * file has another time. The mutex covers only the exchange of m_loaded; shared ownership keeps an
 * engine alive for a scan that still uses it after Unload or a reload. ListViruses goes its own
 * way, with a temporary engine and no shared state.
 */
#include "engines/VirusEngine.h"

#include <algorithm>

#include "core/Ascii.h"
#include "core/Trace.h"
#include "core/text/Search.h"
#include "engines/ClamLibrary.h"

namespace ql {
namespace {

/// Bounds on what one attachment may cost, however it is packed.
constexpr std::pair<cl_engine_field, long long> kEngineSettings[] = {
    {CL_ENGINE_MAX_SCANSIZE, 200 << 20},
    {CL_ENGINE_MAX_FILESIZE, 100 << 20},
    {CL_ENGINE_MAX_SCANTIME, Duration(30s).count()},
    // The cache would keep a file clean that was once scanned without unpacking.
    {CL_ENGINE_DISABLE_CACHE, 1},
};

/// How the library reports, under the guise of a virus, that it gave up at one of those bounds.
constexpr std::string_view kGaveUp = "Heuristics.Limits.Exceeded";

// In lower case, since SignatureTime lowers a file's extension before it compares. Files of other
// kinds in the folder do not affect the signature time.
constexpr std::string_view kSignatureExtensions[] = {".cvd", ".cld", ".cud", ".ndb", ".ldb", ".hdb", ".hsb",
                                                     ".mdb", ".msb", ".cdb", ".cbc", ".db",  ".yar", ".yara"};

constexpr std::pair<std::string_view, uint32_t> kFlagWords[] = {{"Trojan", VirusFlag::kTrojan},
                                                                {"Dropper", VirusFlag::kDropper},
                                                                {"Doc", VirusFlag::kMacro},
                                                                {"Xls", VirusFlag::kMacro}};

Path FolderOrDefault(const Path& folder) {
    return folder.empty() ? Path(ClamLibrary::Get().cl_retdbdir()) : folder;
}

// The library's own free function is the deleter, so the engine goes when its last holder lets go,
// also when a later step of building throws.
std::shared_ptr<cl_engine> NewEngine(const ClamLibrary& clam) {
    cl_engine* const engine = clam.cl_engine_new();
    if (!engine) clam.Check(CL_EMEM);
    return {engine, clam.cl_engine_free};
}

unsigned LoadSignatures(const ClamLibrary& clam, cl_engine& engine, const Path& folder) {
    std::error_code ignored;
    // For a missing folder is_empty reports false without throwing, and is_directory then catches
    // it.
    if (is_empty(folder, ignored) || !is_directory(folder, ignored)) throw Error("no signatures in " + folder.string());
    unsigned count = 0;
    if (const cl_error_t result = clam.cl_load(folder.c_str(), &engine, &count, CL_DB_BYTECODE); result != CL_SUCCESS) {
        throw Error("cannot load the signatures in " + folder.string() + ": " + clam.cl_strerror(result));
    }
    return count;
}

std::shared_ptr<cl_engine> BuildEngine(const Path& folder) {
    const ClamLibrary& clam = ClamLibrary::Get();
    auto engine = NewEngine(clam);
    for (const auto& [field, value] : kEngineSettings) clam.Check(clam.cl_engine_set_num(engine.get(), field, value));
    // Only here does a count of zero matter; ListViruses refuses each signature on purpose and
    // ignores the count.
    if (LoadSignatures(clam, *engine, folder) == 0) throw Error("no signatures in " + folder.string());
    // Compiling has to follow loading: it readies the signatures for scanning, and a compiled
    // engine takes no more of them.
    clam.Check(clam.cl_engine_compile(engine.get()));
    return engine;
}

// Flags add up: a name that matches both "Doc" and "Dropper" gets 0x4 | 0x2000 = 0x2004. One that
// matches no word gets 0.
uint32_t FlagsOf(std::string_view name) {
    uint32_t flags = 0;
    for (const auto& [word, flag] : kFlagWords) {
        if (FindKeyword(name, word, kWholeWordAnyCase)) flags |= flag;
    }
    return flags;
}

}  // namespace

std::optional<Seconds> FileTime(const Path& file) {
    std::error_code error;
    const auto time = last_write_time(file, error);
    if (error) return std::nullopt;
    // Converted to the system clock first, as the file clock may count from another epoch, then
    // rounded down to whole seconds.
    return std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(time)).time_since_epoch().count();
}

std::optional<Seconds> VirusEngine::SignatureTime(const Path& folder) try {
    std::optional<Seconds> newest;
    for (const Path& file : std::filesystem::directory_iterator(FolderOrDefault(folder))) {
        if (std::ranges::count(kSignatureExtensions, ToLower(file.extension().string())) > 0) {
            // An empty optional compares less than any value, so a file whose time cannot be read
            // never wins. With times 100 and 250 the result is 250.
            newest = std::max(newest, FileTime(file));
        }
    }
    return newest;
} catch (const std::runtime_error&) {
    return std::nullopt;
}

std::shared_ptr<cl_engine> VirusEngine::CurrentEngine(const Path& folder) {
    std::optional<Loaded> loaded;
    // The lock lasts for this statement only. The copy holds its own share of the engine, whatever
    // happens to m_loaded meanwhile.
    if (const std::lock_guard lock(m_mutex); m_loaded) loaded = m_loaded;
    // Starts out with the old engine, which stays in place if building throws. The time is taken
    // before loading, so newer files that arrive meanwhile cause a reload at the next call.
    Loaded fresh{loaded ? loaded->engine : nullptr, SignatureTime(folder)};
    if (loaded && loaded->signatureTime == fresh.signatureTime) return loaded->engine;

    // Unlocked, since loading takes many seconds.
    try {
        fresh.engine = BuildEngine(FolderOrDefault(folder));
    } catch (const Error& error) {
        TraceWrite(fresh.engine ? "The virus check keeps its old signatures: %s"
                                : "Attachments are not scanned for viruses: %s",
                   error.what());
    }
    const std::lock_guard lock(m_mutex);
    // A failure is stored too: while the signature time stays the same, later scans return at once
    // instead of loading and tracing again.
    m_loaded = fresh;
    return fresh.engine;
}

VirusScanResult VirusEngine::Scan(const Path& folder, std::string_view content, bool unpackArchives) {
    using Verdict = VirusScanResult::Verdict;
    const auto engine = CurrentEngine(folder);
    if (!engine) return {Verdict::Unavailable};
    // Checked after the engine, so that empty content still reports Unavailable when nothing can
    // scan.
    if (content.empty()) return {Verdict::Clean};

    const ClamLibrary& clam = ClamLibrary::Get();
    const std::unique_ptr<cl_fmap_t, decltype(&cl_fmap_close)> map(
        clam.cl_fmap_open_memory(content.data(), content.size()), clam.cl_fmap_close);
    // Without unpacking, only the archive bit is cleared and the other parsers stay on. The
    // heuristic option makes the library report an exceeded limit, which would otherwise pass as a
    // clean result.
    cl_scan_options options{.general = CL_SCAN_GENERAL_HEURISTICS,
                            .parse = unpackArchives ? ~0U : ~static_cast<uint32_t>(CL_SCAN_PARSE_ARCHIVE),
                            .heuristic = CL_SCAN_HEURISTIC_EXCEEDS_MAX};
    const char* name = nullptr;
    // A failed mapping becomes CL_EMEM and so ends as Failed, with the library's text for it.
    const cl_error_t result =
        map ? clam.cl_scanmap_callback(map.get(), nullptr, &name, nullptr, engine.get(), &options, nullptr) : CL_EMEM;
    if (result == CL_CLEAN) return {Verdict::Clean};
    if (result != CL_VIRUS || !name) return {Verdict::Failed, clam.cl_strerror(result)};
    // A name such as "Heuristics.Limits.Exceeded.MaxFileSize" means an unfinished scan, not a
    // find. The name is copied into the result before the local engine share is released.
    return {std::string_view(name).starts_with(kGaveUp) ? Verdict::Failed : Verdict::Infected, name};
}

void VirusEngine::Unload() {
    const std::lock_guard lock(m_mutex);
    m_loaded.reset();
}

void VirusEngine::ListViruses(const Path& folder, const VirusVisitor& visit) try {
    struct Listing {
        const VirusVisitor& visit;
        bool wanted = true;
    } listing{visit};
    // An engine of its own that refuses every signature: millions of names pass by and none is kept.
    const auto onSignature = [](const char*, const char* name, unsigned, void* context) -> int {
        auto& state = *static_cast<Listing*>(context);
        // After the first false the visitor is not called again, though the library still reads
        // through the remaining signatures.
        state.wanted = state.wanted && state.visit(name, FlagsOf(name));
        return CL_BREAK;
    };
    const ClamLibrary& clam = ClamLibrary::Get();
    const auto engine = NewEngine(clam);
    clam.cl_engine_set_clcb_sigload(engine.get(), onSignature, &listing);
    LoadSignatures(clam, *engine, FolderOrDefault(folder));
} catch (const Error& error) {
    TraceWrite("The detectable viruses cannot be listed: %s", error.what());
}

}  // namespace ql

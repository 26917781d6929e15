// Applies a downloaded update of the rules, the URL list or the virus library: checks the program, stops what holds
// the replaced files open, runs the program in the engines' folder and brings everything back up, whatever happens.
#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "core/Home.h"
#include "platform/Clock.h"

namespace ql {

class COemsDll;
class CRegProfile;
class CVirusCheck;
class Tracing;

/// What the program says it updated, by the first byte of its result file.
enum class UpdateOutcome { Rules, UrlList, VirusLibrary, Failed };

/// A private copy of the chosen program, checked against its signature when a key is set. Deleted with its folder.
class UpdateProgram {
public:
    UpdateProgram(UpdateProgram&& other) noexcept;
    UpdateProgram& operator=(UpdateProgram&&) = delete;
    ~UpdateProgram();

    const Path& Copy() const { return m_copy; }
    /// Whether the signature was checked; when not, the operator is to see the digest and agree.
    bool IsSigned() const { return m_signed; }
    /// In lower-case hexadecimal.
    const std::string& Sha256() const { return m_sha256; }

private:
    friend class ProgramUpdate;
    UpdateProgram() = default;

    Path m_folder;
    Path m_copy;
    bool m_signed = false;
    std::string m_sha256;
};

struct UpdateParties {
    const CRegProfile& settings;
    const Home& home;
    Tracing& tracing;
    COemsDll& engines;
    CVirusCheck& virusCheck;
};

class ProgramUpdate {
public:
    /// The section and name of the Ed25519 public key, 64 hexadecimal digits; `FILE.sig` holds the 64-byte signature
    /// of FILE.
    static constexpr const char* kKeySection = "Update";
    static constexpr const char* kKeyName = "PublicKey";
    static constexpr const char* kResultFile = "VAVeduzi.sgn";
    static constexpr const char* kSecondStageFile = "UPGRADE_RUNEVENT";
    static constexpr Duration kLimit = 30min;

    explicit ProgramUpdate(UpdateParties parties) : m(parties) {}

    /// Copies the program into a fresh private folder and checks the copy. Throws Error with the message for the
    /// user when it cannot be copied, or its signature is missing or wrong while a key is set.
    UpdateProgram Prepare(const Path& program) const;
    /// Runs the prepared program with tracing stopped and the content engines unloaded, and returns what it did.
    /// Tracing that was active runs again afterwards, also after a failure; a paused one stays stopped. Throws Error
    /// when the program cannot be started or does not end, with its second stage, within the limit.
    UpdateOutcome Run(const UpdateProgram& program, Duration limit = kLimit);

    bool IsRunning() const { return m_running; }
    Path Folder() const { return m.home.EngineFolder(); }

private:
    /// Waits while another process holds the second stage's lock.
    void AwaitSecondStage(Duration deadline) const;
    UpdateOutcome TakeResult() const;

    UpdateParties m;
    std::atomic<bool> m_running = false;
};

}  // namespace ql

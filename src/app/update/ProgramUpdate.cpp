#include "app/update/ProgramUpdate.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "app/Tracing.h"
#include "core/Ascii.h"
#include "core/Format.h"
#include "core/Settings.h"
#include "core/Trace.h"
#include "engines/OemsDll.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Process.h"
#include "rules/content/VirusCheck.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

constexpr size_t kKeySize = 32;
constexpr size_t kSignatureSize = 64;
/// The program announces a second stage within this time after its first one ends.
constexpr Duration kSecondStageGrace = 1s;
constexpr Duration kLockPoll = 100ms;

bool VerifyEd25519(ByteView key, ByteView signature, ByteView content) {
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return publicKey && context &&
           EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) == 1 &&
           EVP_DigestVerify(context.get(), signature.data(), signature.size(), content.data(), content.size()) == 1;
}

std::string Sha256Of(ByteView content) {
    ByteBuffer digest(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    if (EVP_Digest(content.data(), content.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw Error("The digest of the update program could not be computed.");
    }
    digest.resize(size);
    std::string text = ToHex(digest);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/// A folder that only we can enter, new for this update.
Path MakeFreshFolder(const Path& parent) {
    if (!MakePrivateFolder(parent)) throw FileError("create", parent);
    std::string pattern = (parent / "update.XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw FileError("create", pattern);
    return pattern;
}

}  // namespace

UpdateProgram::UpdateProgram(UpdateProgram&& other) noexcept
    : m_folder(std::exchange(other.m_folder, {})),
      m_copy(std::move(other.m_copy)),
      m_signed(other.m_signed),
      m_sha256(std::move(other.m_sha256)) {}

UpdateProgram::~UpdateProgram() {
    std::error_code ignored;
    if (!m_folder.empty()) fs::remove_all(m_folder, ignored);
}

UpdateProgram ProgramUpdate::Prepare(const Path& program) const {
    const std::optional<ByteBuffer> content = ReadFile(program);
    if (!content) throw Error(Format("The update program %s cannot be read:\n%s", program, ErrorText()));

    UpdateProgram prepared;
    prepared.m_folder = MakeFreshFolder(Folder().parent_path());
    prepared.m_copy = prepared.m_folder / program.filename();
    const File copy = OpenForWriting(prepared.m_copy, File::Mode::CreateNew);
    if (!copy || !copy.Write(*content) || fsync(copy.Number()) != 0 || fchmod(copy.Number(), S_IRWXU) != 0) {
        TraceWrite("Error copying \"%s\": %s\r\n", program, ErrorText());
        throw Error(Format("The update program could not be copied into %s:\n%s", prepared.m_folder, ErrorText()));
    }
    // The copy is what runs, so the copy is what is checked: the chosen file may change meanwhile.
    const std::optional<ByteBuffer> copied = copy.ReadAll();
    if (!copied || *copied != *content) throw Error("The copy of the update program differs from the program.");
    prepared.m_sha256 = Sha256Of(*copied);

    const std::string keyText = m.settings.GetString(kKeySection, kKeyName);
    if (keyText.empty()) return prepared;
    const std::optional<ByteBuffer> key = FromHex(keyText);
    if (!key || key->size() != kKeySize) {
        throw Error(Format("The public key of updates in the settings (%s, %s) is not 64 hexadecimal digits.",
                           kKeySection, kKeyName));
    }
    const Path signatureFile = program.string() + ".sig";
    const std::optional<ByteBuffer> signature = ReadFile(signatureFile);
    if (!signature) throw Error(Format("The update program has no signature: %s cannot be read.", signatureFile));
    if (signature->size() != kSignatureSize || !VerifyEd25519(*key, *signature, *copied)) {
        TraceWrite("The update program %s does not match its signature, and was not run.\r\n", program);
        throw Error(Format("The update program %s does not match its signature, and was not run.", program));
    }
    prepared.m_signed = true;
    return prepared;
}

UpdateOutcome ProgramUpdate::Run(const UpdateProgram& program, Duration limit) {
    if (m_running.exchange(true)) throw Error("An update runs already.");
    const struct Done {
        ~Done() { running = false; }
        std::atomic<bool>& running;
    } done{m_running};

    const Path folder = Folder();
    if (!MakePrivateFolder(folder)) throw FileError("create", folder);
    std::error_code ignored;
    // An old result must not pass for this update's.
    fs::remove(folder / kResultFile, ignored);
    if (fs::exists(folder / kResultFile, ignored)) throw FileError("delete", folder / kResultFile);

    std::exception_ptr failure;
    m.virusCheck.Flush();
    m.tracing.WhileStopped([&] {
        m.engines.Unload();
        try {
            const Duration deadline = Clock::Monotonic() + limit;
            const ProgramResult result = RunProgram(
                {.program = program.Copy(), .arguments = {"/auto", folder.string()}, .folder = folder}, limit);
            if (result.killed) {
                throw Error(Format("The update program did not end within %d seconds, and was stopped.",
                                   std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
            }
            AwaitSecondStage(deadline);
        } catch (const Error& error) {
            TraceWrite("Error executing \"%s\": %s\r\n", program.Copy(), error.what());
            failure = std::current_exception();
        }
        // Unloaded, they read their lists anew on first use; the rules restart the category engine.
        m.engines.Unload();
    });
    if (failure) std::rethrow_exception(failure);
    return TakeResult();
}

void ProgramUpdate::AwaitSecondStage(Duration deadline) const {
    std::this_thread::sleep_for(kSecondStageGrace);
    const File stage = File::Open(Folder() / kSecondStageFile, File::Mode::Read);
    if (!stage) return;
    if (!LockWithin(stage, LockKind::Exclusive, deadline - Clock::Monotonic(), kLockPoll)) {
        throw Error("The second stage of the update did not end in time.");
    }
}

UpdateOutcome ProgramUpdate::TakeResult() const {
    const Path file = Folder() / kResultFile;
    const File result = File::Open(file, File::Mode::Read);
    std::array<uint8_t, 1> first{};
    const bool read = result && result.ReadAt(0, first).value_or(0) == 1;
    std::error_code ignored;
    fs::remove(file, ignored);
    if (!read) return UpdateOutcome::Failed;
    switch (first[0]) {
        case 'R':
            return UpdateOutcome::Rules;
        case 'U':
            return UpdateOutcome::UrlList;
        case 'V':
            return UpdateOutcome::VirusLibrary;
        default:
            return UpdateOutcome::Failed;
    }
}

}  // namespace ql

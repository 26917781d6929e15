/*
 * Starts programs by fork and execve and watches over the ones we keep as children. Launch gathers
 * the arguments, environment and streams, and its Start returns once the exec has succeeded or
 * throws the reason that the child sent through a pipe. StartProgram hands the program over to
 * init, while RunProgram and ChildProcess keep its process id, poll for its end and reap it. An
 * ended child keeps its id until it is reaped, so signals must be sent before Reap and never after
 * it.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "platform/Account.h"
#include "platform/Error.h"
#include "platform/WorkerThread.h"

namespace ql {
namespace {

constexpr size_t kKeptOutput = 4096;
constexpr int kSignalStatusBase = 128;
constexpr int kCannotExecute = 127;

// Files in memory stand in for pipes: the program can neither block on a full pipe nor need a
// thread of ours to feed it.
File MemoryFile(std::string_view content) {
    File file(memfd_create("stream", MFD_CLOEXEC));
    if (!file || !file.WriteAt(0, AsBytes(content))) throw Error("Cannot prepare a program's streams: " + ErrorText());
    return file;
}

// Waits until the child is dead and frees its process id. An exit with 3 gives 3; a death by
// SIGKILL, signal 9, gives 128 + 9 = 137.
int Reap(pid_t child) {
    int status = 0;
    TEMP_FAILURE_RETRY(waitpid(child, &status, 0));
    return WIFEXITED(status) ? WEXITSTATUS(status) : kSignalStatusBase + WTERMSIG(status);
}

// WNOWAIT leaves the child to be reaped later, so this may be asked repeatedly. With WNOHANG a
// running child leaves si_pid at 0; a failing call counts as ended, which keeps the polling loops
// from running on.
bool HasEnded(pid_t child) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

/// A name without '/' as the search path finds it; nothing found leaves the name, which then cannot be started.
std::string Located(const Path& program) {
    const std::string name = program.string();
    const char* const path = std::getenv("PATH");
    if (name.find('/') != std::string::npos || path == nullptr) return name;
    std::string_view folders(path);
    while (!folders.empty()) {
        const size_t end = std::min(folders.find(':'), folders.size());
        const Path candidate = Path(folders.substr(0, end)) / name;
        // For the last folder there is no colon and end is the whole size, so end + 1 must be cut
        // back to stay within the view.
        folders.remove_prefix(std::min(end + 1, folders.size()));
        std::error_code unknown;
        if (std::filesystem::is_regular_file(candidate, unknown) && access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return name;
}

/// Everything is prepared before the fork, since the child of a threaded program may only make system calls.
/// posix_spawn would not do: it can change neither the account nor the capabilities.
class Launch {
public:
    // With Us the program stays our child and dies with us; with Init it is orphaned on purpose,
    // and the child we reap is a short-lived process in between.
    enum class Parent { Us, Init };

    // Keeps references to the call and the output and pointers into the call's strings, so both
    // must outlive the launch.
    Launch(const ProgramCall& call, const File& output)
        : m_call(call),
          m_input(MemoryFile(call.input)),
          m_output(output),
          m_account(ImpersonatedAccount()),
          m_parent(getpid()) {
        m_path = Located(call.program);
        m_arguments.push_back(call.program.c_str());
        for (const std::string& argument : call.arguments) m_arguments.push_back(argument.c_str());
        m_arguments.push_back(nullptr);
        for (char** entry = environ; *entry != nullptr; ++entry) m_environment.push_back(*entry);
        for (const std::string& entry : call.environment) m_environment.push_back(entry.c_str());
        m_environment.push_back(nullptr);
    }

    /// The process to reap.
    pid_t Start(Parent parent) {
        std::array<int, 2> ends{};
        if (pipe2(ends.data(), O_CLOEXEC) != 0) throw FileError("start", m_call.program);
        const Descriptor failures(ends[0]);
        m_report = Descriptor(ends[1]);

        const pid_t child = _Fork();
        if (child < 0) throw FileError("start", m_call.program);
        if (child == 0) BecomeProgram(parent);

        // A successful exec closes the pipe; a failure sends its reason through it.
        m_report.Close();
        // Our own copy of the writing end had to be closed first, or this read would never see the
        // end of the pipe. Reading nothing means that the exec has closed the last copy, also when
        // the program is a grandchild.
        int reason = 0;
        if (TEMP_FAILURE_RETRY(read(failures.Number(), &reason, sizeof reason)) <= 0) return child;
        Reap(child);
        // Set after the reaping, since waitpid may change errno.
        errno = reason;
        throw FileError("start", m_call.program);
    }

private:
    // Runs in the forked child and never returns to the caller's code. A failing step leaves its
    // errno for the report below.
    [[noreturn]] void BecomeProgram(Parent parent) const {
        // The process in between exits at once, so the program loses its parent and is adopted.
        // _Fork runs no fork handlers, which might wait for locks that other threads held.
        const pid_t program = parent == Parent::Init ? _Fork() : 0;
        if (program > 0) syscall(SYS_exit_group, 0);
        // The folder is entered under the new account, so that account's rights decide. EndsWithUs
        // also compares the parent, because a parent that died before the death signal was set
        // would never trigger it.
        if (program == 0 && DropPrivileges() && (parent == Parent::Init || EndsWithUs()) &&
            (m_call.folder.empty() || chdir(m_call.folder.c_str()) == 0)) {
            ResetProcess();
            // execve, not a search of the path by the C library: that would hand a file that is no program to a
            // shell.
            execve(m_path.c_str(), const_cast<char* const*>(m_arguments.data()),
                   const_cast<char* const*>(m_environment.data()));
        }
        const int reason = errno;
        std::ignore = write(m_report.Number(), &reason, sizeof reason);
        syscall(SYS_exit_group, kCannotExecute);
        __builtin_unreachable();
    }

    bool DropPrivileges() const {
        // Raw system calls, since the C library's versions try to change all threads of the
        // process, and those do not exist after the fork. The groups go first: once the user is
        // changed, the right to change them is gone.
        if (m_account && m_account->user != geteuid() &&
            (syscall(SYS_setgroups, m_account->groups.size(), m_account->groups.data()) != 0 ||
             syscall(SYS_setgid, m_account->group) != 0 || syscall(SYS_setuid, m_account->user) != 0)) {
            return false;
        }
        __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3};
        std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> sets{};
        if (syscall(SYS_capget, &header, sets.data()) != 0) return false;
        // Only inheritable capabilities can be ambient, so this empties both sets.
        for (__user_cap_data_struct& set : sets) set.inheritable = 0;
        return syscall(SYS_capset, &header, sets.data()) == 0;
    }

    /// A program that we wait for is part of our work: one that went on after a crash of ours would compete with the
    /// next start, such as a recovery that holds the workspace. Set after the change of account, which clears it.
    bool EndsWithUs() const { return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == m_parent; }

    void ResetProcess() const {
        // A new session makes the program the leader of its own process group, which is what lets
        // a kill of the negative process id reach its children too.
        setsid();
        dup2(m_input.Number(), STDIN_FILENO);
        // Output and errors share one open file and thus one offset, so they follow each other
        // instead of overwriting.
        dup2(m_output.Number(), STDOUT_FILENO);
        dup2(m_output.Number(), STDERR_FILENO);

        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        // The descriptors are marked and not closed, because the report pipe must still carry the
        // reason if execve fails. The loop serves kernels without this call and looks no further
        // than number 65534.
        if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            const auto last = static_cast<int>(std::min<rlim_t>(files.rlim_cur, UINT16_MAX));
            for (int number = STDERR_FILENO + 1; number < last; ++number) fcntl(number, F_SETFD, FD_CLOEXEC);
        }
        // Our raised limit would break programs that use select.
        files.rlim_cur = std::min<rlim_t>(files.rlim_cur, FD_SETSIZE);
        setrlimit(RLIMIT_NOFILE, &files);

        // Ignored signals and the signal mask survive an exec, so both are put back for the new
        // program.
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
    }

    const ProgramCall& m_call;
    File m_input;
    const File& m_output;
    std::optional<Account> m_account;
    const pid_t m_parent;
    std::string m_path;
    std::vector<const char*> m_arguments;
    std::vector<const char*> m_environment;
    Descriptor m_report;
};

}  // namespace

void StartProgram(const ProgramCall& call) {
    const File nowhere(open("/dev/null", O_RDWR | O_CLOEXEC));
    // Reaps the process in between, which has already exited or is about to; the program itself
    // runs on.
    Reap(Launch(call, nowhere).Start(Launch::Parent::Init));
}

ChildProcess StartChild(const ProgramCall& call) {
    return ChildProcess(call);
}

ProgramResult RunProgram(const ProgramCall& call, Duration limit, const std::stop_token& stop) {
    const File output = MemoryFile({});
    const pid_t child = Launch(call, output).Start(Launch::Parent::Us);

    ProgramResult result;
    const Duration deadline = Clock::Monotonic() + limit;
    // The pauses double from 1 ms up to 20 ms: a short program is noticed quickly, and a long one
    // costs little. A stop request ends the sleep early and counts as killing, like the deadline.
    for (Duration pause = 1ms; !HasEnded(child) && !result.killed; pause = std::min(2 * pause, 20ms)) {
        result.killed = !SleepFor(pause, stop) || Clock::Monotonic() >= deadline;
    }
    // Start has returned, so the exec is done and the process group exists.
    if (result.killed) kill(-child, SIGKILL);
    result.status = Reap(child);

    ByteBuffer text(kKeptOutput);
    // Keeps at most the first 4096 bytes; a failed read gives an empty text.
    result.output = AsText(text).substr(0, output.ReadAt(0, text).value_or(0));
    return result;
}

ChildProcess::ChildProcess(const ProgramCall& call) {
    const File nowhere(open("/dev/null", O_RDWR | O_CLOEXEC));
    m_pid = Launch(call, nowhere).Start(Launch::Parent::Us);
    // A process descriptor becomes readable when the process ends. The child is not reaped yet, so
    // its id cannot belong to another process.
    m_end = Descriptor(static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0)));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, 0)), m_end(std::move(other.m_end)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The program held so far is killed and reaped before its id is overwritten.
        Stop(0ms);
        m_pid = std::exchange(other.m_pid, 0);
        m_end = std::move(other.m_end);
    }
    return *this;
}

// May block until the killed program is gone. An id of 0, after a move or a Stop, leaves nothing
// to do.
ChildProcess::~ChildProcess() {
    if (m_pid <= 0) return;
    if (!HasEnded()) Kill();
    Reap(m_pid);
}

bool ChildProcess::HasEnded() const {
    return m_pid <= 0 || ql::HasEnded(m_pid);
}

bool ChildProcess::WaitForEnd(Duration limit, const std::stop_token& stop) const {
    const Duration deadline = Clock::Monotonic() + limit;
    for (Duration pause = 1ms; !HasEnded(); pause = std::min(2 * pause, 20ms)) {
        // Looks once more before giving up, as the program may have ended during the last pause.
        if (Clock::Monotonic() >= deadline || !SleepFor(pause, stop)) return HasEnded();
    }
    return true;
}

void ChildProcess::Kill() const {
    // Without the check, an id of 0 would send the signal to our own process group.
    if (m_pid > 0) kill(-m_pid, SIGKILL);
}

void ChildProcess::Stop(Duration patience) {
    if (m_pid <= 0) return;
    if (!WaitForEnd(patience)) Kill();
    // The id is cleared with the reaping, so that neither the destructor nor a later Kill can hit
    // a process that got the same number.
    Reap(std::exchange(m_pid, 0));
    m_end = Descriptor();
}

// Empty when the link cannot be read.
Path OwnProgramPath() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

}  // namespace ql

// Calls functions that the user names by library and export. Each library is loaded once and stays loaded.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

class Module;

// Any thread may call, and several calls may run at once.
class CDllCaller {
public:
    static constexpr int kNotCalled = -1;

    // Calls `extern "C" int function(char** arguments)`; a null pointer ends the arguments.
    int Call(const std::string& library, const std::string& function, std::vector<std::string> arguments);
    // Calls `extern "C" int function(void* argument)`.
    int CallWithArg(const std::string& library, const std::string& function, void* argument);
    // Refuses every later call. A library whose function is still running is unloaded when that returns.
    void FreeAll();

    // One argument a line; empty lines are skipped.
    static std::vector<std::string> SplitArguments(std::string_view text);

private:
    std::shared_ptr<const Module> Load(const std::string& library);
    /// The address of the export, with the module that keeps it loaded; null when either is missing.
    void* Find(const std::string& library, const std::string& function, std::shared_ptr<const Module>& module);

    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const Module>> m_modules;  // null: failed once, not tried again
    std::set<std::pair<std::string, std::string>> m_missingExports;  // each is reported once
    bool m_closing = false;
};

}  // namespace ql

#include "core/DllCaller.h"

#include <cerrno>

#include "core/Ascii.h"
#include "core/Trace.h"
#include "platform/Error.h"
#include "platform/Module.h"

namespace ql {

int CDllCaller::Call(const std::string& library, const std::string& function, std::vector<std::string> arguments) {
    std::shared_ptr<const Module> module;
    const auto entry = reinterpret_cast<int (*)(char**)>(Find(library, function, module));
    if (!entry) return kNotCalled;

    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return entry(pointers.data());
}

int CDllCaller::CallWithArg(const std::string& library, const std::string& function, void* argument) {
    std::shared_ptr<const Module> module;
    const auto entry = reinterpret_cast<int (*)(void*)>(Find(library, function, module));
    return entry ? entry(argument) : kNotCalled;
}

void CDllCaller::FreeAll() {
    const std::lock_guard lock(m_mutex);
    m_closing = true;
    m_modules.clear();
}

std::vector<std::string> CDllCaller::SplitArguments(std::string_view text) {
    const std::vector<std::string_view> lines = Split(text, "\r\n");
    return {lines.begin(), lines.end()};
}

void* CDllCaller::Find(const std::string& library, const std::string& function, std::shared_ptr<const Module>& module) {
    module = Load(library);
    if (!module) return nullptr;
    void* const entry = module->Find<void>(function);
    if (entry) return entry;
    const std::lock_guard lock(m_mutex);
    if (m_missingExports.emplace(library, function).second) {
        TraceWrite("The library %s has no function %s\r\n", library, function);
    }
    return nullptr;
}

std::shared_ptr<const Module> CDllCaller::Load(const std::string& library) {
    const std::lock_guard lock(m_mutex);
    if (m_closing) return nullptr;
    const auto [entry, isNew] = m_modules.try_emplace(library);
    if (!isNew) return entry->second;
    try {
        entry->second = std::make_shared<const Module>(library);
    } catch (const Error& error) {
        // The dynamic linker has words for its failures, but no numbers.
        TraceWrite("Error %u loading dll %s (%s)\r\n", ELIBACC, library, error.what());
    }
    return entry->second;
}

}  // namespace ql

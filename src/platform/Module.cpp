#include "platform/Module.h"

#include <dlfcn.h>

#include "platform/Error.h"

namespace ql {

Module::Module(const std::string& name) {
    // To dlopen the empty name means the program itself.
    if (name.empty()) throw Error("No library is named.");
    m_handle.reset(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!m_handle) throw Error(dlerror());
}

void* Module::FindSymbol(const std::string& symbol) const {
    return dlsym(m_handle.get(), symbol.c_str());
}

void Module::Unload::operator()(void* handle) const {
    dlclose(handle);
}

}  // namespace ql

// A shared library loaded at run time.
#pragma once

#include <memory>
#include <string>

namespace ql {

class Module {
public:
    // A name without a slash is searched for as the dynamic linker does. Throws Error.
    explicit Module(const std::string& name);

    // Null when the library has no such export. Valid for as long as the module lives.
    template <class Function>
    Function* Find(const std::string& symbol) const {
        return reinterpret_cast<Function*>(FindSymbol(symbol));
    }

private:
    struct Unload {
        void operator()(void* handle) const;
    };

    void* FindSymbol(const std::string& symbol) const;

    std::unique_ptr<void, Unload> m_handle;
};

}  // namespace ql

// The entries of libclamav that we call. The library is loaded at run time, so that the program starts without it.
#pragma once

#include <clamav.h>

#include <string>

#include "platform/Error.h"
#include "platform/Module.h"

namespace ql {

class ClamLibrary {
    Module m_module;

    template <class Function>
    Function* Require(const char* name) const {
        if (Function* const entry = m_module.Find<Function>(name)) return entry;
        throw Error(std::string("The scanner library lacks ") + name);
    }

public:
    /// Loaded and initialised once for the process, as the library demands. Throws Error.
    static const ClamLibrary& Get();

    /// Throws Error with the library's words unless the result is a success.
    void Check(cl_error_t result) const;

#define QL_CLAM_ENTRY(name) decltype(::name)* const name = Require<decltype(::name)>(#name)
    QL_CLAM_ENTRY(cl_init);
    QL_CLAM_ENTRY(cl_set_clcb_msg);
    QL_CLAM_ENTRY(cl_strerror);
    QL_CLAM_ENTRY(cl_retdbdir);
    QL_CLAM_ENTRY(cl_engine_new);
    QL_CLAM_ENTRY(cl_engine_set_num);
    QL_CLAM_ENTRY(cl_engine_set_clcb_sigload);
    QL_CLAM_ENTRY(cl_load);
    QL_CLAM_ENTRY(cl_engine_compile);
    QL_CLAM_ENTRY(cl_engine_free);
    QL_CLAM_ENTRY(cl_fmap_open_memory);
    QL_CLAM_ENTRY(cl_fmap_close);
    QL_CLAM_ENTRY(cl_scanmap_callback);
#undef QL_CLAM_ENTRY

private:
    ClamLibrary();
};

}  // namespace ql

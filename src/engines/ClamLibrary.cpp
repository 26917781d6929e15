#include "engines/ClamLibrary.h"

#include "core/Trace.h"

namespace ql {
namespace {

constexpr const char* kLibraryName = "libclamav.so.12";

/// Hostile files make the library complain at will, and it would do so on standard error.
void TraceMessage(cl_msg severity, const char*, const char* message, void*) {
    static TraceThrottle throttle;
    if (severity == CL_MSG_ERROR && throttle.Allow()) TraceWrite("Virus scanner: %s", message);
}

}  // namespace

ClamLibrary::ClamLibrary() : m_module(kLibraryName) {
    cl_set_clcb_msg(TraceMessage);
    Check(cl_init(CL_INIT_DEFAULT));
}

const ClamLibrary& ClamLibrary::Get() {
    static const ClamLibrary library;
    return library;
}

void ClamLibrary::Check(cl_error_t result) const {
    if (result != CL_SUCCESS) throw Error(cl_strerror(result));
}

}  // namespace ql

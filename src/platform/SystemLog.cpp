#include "platform/SystemLog.h"

#include <syslog.h>
#include <unistd.h>

#include <array>
#include <climits>

namespace ql {

void WriteSystemLog(const char* source, const std::string& text) {
    openlog(source, LOG_PID, LOG_USER);
    syslog(LOG_INFO, "%s", text.c_str());
}

std::string LocalHostName() {
    std::array<char, HOST_NAME_MAX + 1> name{};
    return gethostname(name.data(), name.size()) == 0 ? name.data() : "";
}

}  // namespace ql

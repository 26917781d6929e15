#include "capture/session/tcp/TcpReader.h"

#include <algorithm>
#include <string>

namespace ql {

void TcpReader::OnGap(Direction direction, uint64_t length) {
    constexpr uint64_t kMaxBlanks = 64 << 10;
    Update(direction, std::string(std::min(length, kMaxBlanks), ' '));
}

}  // namespace ql

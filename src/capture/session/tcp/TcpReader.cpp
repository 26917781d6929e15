#include "capture/session/tcp/TcpReader.h"

#include <algorithm>
#include <string>

namespace ql {

void TcpReader::OnGap(Direction direction, uint64_t length) {
    Update(direction, std::string(std::min(length, kMaxGapBlanks), ' '));
}

}  // namespace ql

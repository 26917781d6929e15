// Follows an SMTP client's bytes just far enough to know the size of the message that it is sending.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

class MessageTracker {
public:
    /// Returns the largest size that a message has reached within these bytes.
    uint64_t Read(std::string_view data);

    /// That many bytes were not seen.
    void SkipGap(uint32_t length);

private:
    void ReadChunk(std::string_view& data);
    void ReadLine(std::string_view& data);
    void OnCommand(std::string_view line);

    bool m_inData = false;
    uint64_t m_chunkLeft = 0;  // of a BDAT command
    uint64_t m_size = 0;
    std::string m_lineStart;
};

}  // namespace ql

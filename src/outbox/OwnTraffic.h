// Knows the outbox's own connections by their addresses and ports, so that alerts about them start no further ones.
#pragma once

#include <map>
#include <mutex>

#include "platform/Socket.h"

namespace ql {

class OwnTraffic {
public:
    // Settles the local end of an unconnected socket and notes it, before its first frame can be captured. Throws
    // Error.
    Endpoint Claim(int socket, Endpoint peer);
    void Note(Endpoint local, Endpoint peer);
    // For a program that opens the socket itself: every port of this machine counts. Does nothing without a route.
    void NoteAnyPort(const std::string& host, uint16_t port);
    bool Includes(Endpoint local, Endpoint peer) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<Endpoint, Endpoint>, Duration> m_expiries;
    Duration m_nextPurge{};
};

}  // namespace ql

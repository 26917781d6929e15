// A real interface for a test. The test's thread moves into a network namespace of its own, where a veth pair joins
// it, as the client 10.0.0.1, to the namespace of a server at 10.0.0.2. The kernel's offloads stay on.
#pragma once

#include <string>

#include "platform/Socket.h"

namespace ql::test {

class VethLink {
public:
    VethLink();
    ~VethLink();

    /// Skips the test where the user may not make namespaces. The client's interface is named "client".
    void Join(uint16_t serverPort);
    /// The server's end of the next connection.
    Socket Accept() const;

private:
    const Descriptor m_outside;
    Socket m_listener;
};

/// Runs lines of ip(8).
bool Ip(const std::string& commands);
std::string ReadToEnd(const Socket& socket);

}  // namespace ql::test

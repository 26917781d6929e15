#include "driver/support/VethLink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Format.h"

namespace ql::test {
namespace {

Descriptor CurrentNamespace() {
    return Descriptor(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
}

}  // namespace

VethLink::VethLink() : m_outside(CurrentNamespace()) {}

VethLink::~VethLink() {
    setns(m_outside.Number(), CLONE_NEWNET);
}

void VethLink::Join(uint16_t serverPort) {
    if (unshare(CLONE_NEWNET) != 0) {
        ASSERT_EQ(std::getenv("CI"), nullptr) << "cannot make a network namespace";
        GTEST_SKIP() << "this user may not make network namespaces";
    }
    const Descriptor clientSide = CurrentNamespace();
    ASSERT_EQ(unshare(CLONE_NEWNET), 0);
    ASSERT_TRUE(
        Ip(Format("link add server type veth peer name client netns /proc/%d/fd/%d\n"
                  "address add 10.0.0.2/24 dev server\nlink set server up",
                  getpid(), clientSide.Number())));
    m_listener = Socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(serverPort)};
    ASSERT_EQ(bind(m_listener.Number(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(m_listener.Number(), 8), 0);

    ASSERT_EQ(setns(clientSide.Number(), CLONE_NEWNET), 0);
    ASSERT_TRUE(Ip("address add 10.0.0.1/24 dev client\nlink set client up\nlink set lo up"));
}

Socket VethLink::Accept() const {
    return Socket(accept4(m_listener.Number(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
}

bool Ip(const std::string& commands) {
    return std::system(Format("echo '%s' | PATH=$PATH:/usr/sbin:/sbin ip -batch -", commands).c_str()) == 0;
}

std::string ReadToEnd(const Socket& socket) {
    std::string text;
    for (auto bytes = socket.Receive(10s); bytes && !bytes->empty(); bytes = socket.Receive(10s))
        text += AsText(*bytes);
    return text;
}

}  // namespace ql::test

// Tests on real interfaces run in a network namespace of their own.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>

#include "core/Format.h"
#include "platform/File.h"

namespace ql::test {

inline Descriptor CurrentNamespace() {
    return Descriptor(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
}

/// Runs commands of ip(8), one a line.
inline bool Ip(const std::string& commands) {
    return std::system(Format("echo '%s' | PATH=$PATH:/usr/sbin:/sbin ip -batch -", commands).c_str()) == 0;
}

struct OwnNetworkTest : testing::Test {
    /// Skips the test where the user may not make namespaces.
    void SetUp() override {
        if (unshare(CLONE_NEWNET) != 0) {
            ASSERT_EQ(std::getenv("CI"), nullptr) << "cannot make a network namespace";
            GTEST_SKIP() << "this user may not make network namespaces";
        }
        LayCables();
    }
    void TearDown() override { setns(outside.Number(), CLONE_NEWNET); }

    virtual void LayCables() = 0;

    const Descriptor outside = CurrentNamespace();
};

}  // namespace ql::test

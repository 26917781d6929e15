// Where the detectors report the security violations that they find.
#pragma once

#include "core/Records.h"

namespace ql {

class ViolationSink {
public:
    virtual ~ViolationSink() = default;

    /// From any thread, and cheap enough for every packet of a flood. Call it with no table locked.
    virtual void OnNewViolation(const SecViolRecord& record) = 0;
};

}  // namespace ql

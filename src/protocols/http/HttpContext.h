// What web sessions need besides what every session has.
#pragma once

namespace ql {

class CaptureDriver;
class COemsDll;
class CRulesDB;

/// All of it outlives the parser.
struct HttpContext {
    CRulesDB& rules;
    const COemsDll& engines;
    CaptureDriver& driver;
};

}  // namespace ql

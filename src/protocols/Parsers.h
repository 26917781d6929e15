// Makes the parser that follows each kind of service.
#pragma once

#include "capture/session/Parser.h"
#include "protocols/http/HttpContext.h"

#include <memory>

namespace ql {

class NameLearner;

/// What every parser needs, and what single protocols need besides. All of it outlives the parsers.
struct ProtocolContext {
    ParserContext& sessions;
    NameLearner& names;
    HttpContext web;
};

std::unique_ptr<CParser> CreateParser(ParserId id, const ProtocolContext& context);

}  // namespace ql

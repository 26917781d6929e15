// The frame's questions that need more than Yes and No. Each answers nothing when it is declined.
#pragma once

#include <optional>

#include "app/workspace/WorkspaceData.h"

class QWidget;

namespace ql {

std::optional<ClearScope> AskClearData(QWidget* parent);

/// The age in days from which alerts and violations are to go; -1 for all of them.
std::optional<int> AskCompactData(size_t alerts, size_t violations, QWidget* parent);

enum class ServiceEnd { LogOff, Terminate };
/// What closing the window of an automatically started program is to do.
std::optional<ServiceEnd> AskTerminateService(QWidget* parent);

}  // namespace ql

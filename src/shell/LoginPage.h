// All that the frame shows while nobody is logged on.
#pragma once

#include <QWidget>

namespace ql {

class LoginPage final : public QWidget {
public:
    explicit LoginPage(QAction* logOn, QWidget* parent = nullptr);
};

}  // namespace ql

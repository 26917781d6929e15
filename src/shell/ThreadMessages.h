// The message boxes that worker threads ask for. They never stop the window, and equal ones fold into one.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <map>

#include "core/Notices.h"

namespace ql {

class ThreadMessages {
public:
    explicit ThreadMessages(QWidget* owner) : m_owner(owner) {}

    /// The box that shows the text; it deletes itself when it is closed.
    QMessageBox* Show(const notice::MessageBox& message);
    void CloseAll();

private:
    QWidget* const m_owner;
    std::map<std::string, QPointer<QMessageBox>> m_open;
};

}  // namespace ql

#include "shell/NoticeInbox.h"

namespace ql {

void NoticeInbox::Post(Notice notice) {
    const std::lock_guard lock(m_mutex);
    m_batch.push_back(std::move(notice));
    if (m_batch.size() == 1) emit Arrived();
}

std::vector<Notice> NoticeInbox::TakeAll() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_batch, {});
}

}  // namespace ql

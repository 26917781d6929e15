// A value that several threads read and replace.
#pragma once

#include <mutex>
#include <utility>

namespace ql {

template <class T>
class Locked {
public:
    Locked() = default;
    explicit Locked(T value) : m_value(std::move(value)) {}

    T Get() const {
        const std::lock_guard lock(m_mutex);
        return m_value;
    }

    void Set(T value) {
        const std::lock_guard lock(m_mutex);
        std::swap(m_value, value);
    }

    /// Runs the function on the value, under the lock.
    template <class Function>
    auto With(Function function) {
        const std::lock_guard lock(m_mutex);
        return function(m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

}  // namespace ql

// The one list of shared rule objects: in order, found by id, and safe to use from any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ql {

/// What a lookup hands out stays valid after the list is cleared.
template <class T>
class ObjectList {
public:
    using Pointer = std::shared_ptr<T>;

    /// Null when there is none. Deleted objects are found too.
    Pointer FindById(int32_t id) const {
        const std::lock_guard lock(m_mutex);
        const auto found = m_byId.find(id);
        return found == m_byId.end() ? nullptr : found->second;
    }

    /// The first that passes the test, which runs under the list's lock.
    template <class Test>
    Pointer FindIf(Test test) const {
        const std::lock_guard lock(m_mutex);
        const auto found = std::ranges::find_if(m_objects, [&](const Pointer& object) { return test(*object); });
        return found == m_objects.end() ? nullptr : *found;
    }

    template <class Test>
    std::vector<Pointer> FindAll(Test test) const {
        const std::lock_guard lock(m_mutex);
        std::vector<Pointer> found;
        for (const Pointer& object : m_objects) {
            if (test(*object)) found.push_back(object);
        }
        return found;
    }

    std::vector<Pointer> All() const {
        const std::lock_guard lock(m_mutex);
        return m_objects;
    }

    void Clear() {
        const std::lock_guard lock(m_mutex);
        m_objects.clear();
        m_byId.clear();
    }

protected:
    void Append(int32_t id, Pointer object) {
        Insert(id, std::move(object), [](const Pointer&, const Pointer&) { return false; });
    }

    /// Behind all that do not rank after it.
    template <class Less>
    void Insert(int32_t id, Pointer object, Less less) {
        const std::lock_guard lock(m_mutex);
        m_byId[id] = object;
        m_objects.insert(std::upper_bound(m_objects.begin(), m_objects.end(), object, less), object);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Pointer> m_objects;
    std::unordered_map<int32_t, Pointer> m_byId;
};

}  // namespace ql

// The hash map for large tables that are asked for every frame. Its entries lie in one array, so a lookup costs one
// cache miss where std::unordered_map costs three; in return, entries move whenever one is added or removed.
#pragma once

#include <tsl/robin_map.h>

#include "platform/KeyedHash.h"

namespace ql {

template <class Key, class Value, class Hasher = KeyedHasher>
using FlatMap = tsl::robin_map<Key, Value, Hasher>;

}  // namespace ql

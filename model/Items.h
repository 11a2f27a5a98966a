#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace morva {

// An owning list in append order. Appending grows it by the vector's usual doubling:
// reserving one more slot each time would copy the whole list for every element, and a file
// of a few thousand bytes holds a hundred thousand layer chunks. Should the list fail to grow,
// push_back leaves it as it was and the element is freed with the pointer that still holds it.
template <typename T>
using Items = std::vector<std::unique_ptr<T>>;

// What one element of Items<T> costs the memory budget: the object and its slot, which the
// list's growth may double.
template <typename T>
constexpr std::size_t kElementBytes = sizeof(T) + 2 * sizeof(std::unique_ptr<T>);

}  // namespace morva

#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace morva {

// An owning list in append order. Elements are deleted once each, first to last.
template <typename T>
class Items {
public:
    // What one element costs: the object and its slot, which the list's growth may double.
    static constexpr std::size_t kElementBytes = sizeof(T) + 2 * sizeof(T*);

    Items() = default;
    virtual ~Items() {
        for (T* element : elements) delete element;
    }
    Items(const Items&) = delete;
    Items& operator=(const Items&) = delete;

    // Takes ownership. The list grows by its usual doubling: reserving one more slot each
    // time would copy the whole list for every element, and a file of a few thousand bytes
    // holds a hundred thousand layer chunks. Should the list fail to grow, the element is
    // deleted here and the list is as it was.
    T* Append(std::unique_ptr<T> element) {
        elements.push_back(element.get());
        return element.release();
    }
    std::size_t Count() const { return elements.size(); }
    T& At(std::size_t position) const { return *elements.at(position); }

    std::vector<T*> elements;
};

}  // namespace morva

#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace morva {

// An owning list in append order. Elements are deleted once each, first to last.
template <typename T>
class Items {
public:
    Items() = default;
    virtual ~Items() {
        for (T* element : elements) delete element;
    }
    Items(const Items&) = delete;
    Items& operator=(const Items&) = delete;

    // Takes ownership; the element is in the list (and owned) before anything can throw.
    T* Append(std::unique_ptr<T> element) {
        elements.reserve(elements.size() + 1);
        T* raw = element.release();
        elements.push_back(raw);
        return raw;
    }
    std::size_t Count() const { return elements.size(); }
    T& At(std::size_t position) const { return *elements.at(position); }

    std::vector<T*> elements;
};

}  // namespace morva

/*
 * Base class that keeps derived objects from being copied by default.
 */
#pragma once

namespace morva {

class Uncopyable {
public:
    Uncopyable() = default;
    virtual ~Uncopyable() = default;
    Uncopyable(const Uncopyable&) = delete;
    Uncopyable& operator=(const Uncopyable&) = delete;
};

}  // namespace morva

#pragma once

#include <cstddef>
#include <vector>

namespace base {

// Makes `bytes` exactly `size` zero bytes long. Touching fresh memory for the first time is
// what large documents spend most of their time on; for large buffers this asks the system
// for huge pages before the first touch, which makes that touch several times cheaper.
void AssignZeroes(std::vector<unsigned char>& bytes, std::size_t size);

}  // namespace base

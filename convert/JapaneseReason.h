#pragma once

#include <string>

namespace convert {

// The reason beside a message, in the language of the message: the Japanese text of a reason
// the program writes itself (its numbers and any text it quotes kept), or `reason` as it is when
// the program did not write it (the system's own error text, already in the system's language).
std::string JapaneseReason(const std::string& reason);

}  // namespace convert

#pragma once

#include <string>

namespace convert {

// Where the conversion's messages go: a modal box in a dialog, stderr/stdout on a console.
// ShowMessage returns once the user has seen the message (a box is closed).
class IMessageSink {
public:
    enum class Kind {
        Error,        // plain box, to which the window system adds the exclamation icon
        Information,  // the information icon
    };
    virtual ~IMessageSink() = default;
    // `path` is the file the message is about, empty for the closing count. `detail` is the
    // reason beside an error's message (the system's error text, the limit that was passed),
    // empty when there is none; front ends that keep to the message alone ignore it.
    virtual void ShowMessage(const std::string& text, Kind kind, const std::string& path,
                             const std::string& detail) = 0;
};

}  // namespace convert

#pragma once

#include <string>
#include <vector>

#include "convert/IMessageSink.h"

namespace convert {

// Messages kept to be shown later, in the order they came: a conversion that runs beside
// others tells the user nothing until the files before it have had their say.
class RecordedMessages final : public IMessageSink {
public:
    void ShowMessage(const std::string& text, Kind kind, const std::string& path,
                     const std::string& detail) override {
        messages_.push_back({text, kind, path, detail});
    }

    // Forgets every kept message: the conversion runs again and tells its story anew.
    void Clear() { messages_.clear(); }

    // Shows every kept message through `sink`, in order.
    void Replay(IMessageSink& sink) const {
        for (const Message& message : messages_) {
            sink.ShowMessage(message.text, message.kind, message.path, message.detail);
        }
    }

private:
    struct Message {
        std::string text;
        Kind kind;
        std::string path;
        std::string detail;
    };
    std::vector<Message> messages_;
};

}  // namespace convert

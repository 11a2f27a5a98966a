// Loading of a source file into a Data document: the reader delivers the inflated payload,
// whose chunk list the document's handlers turn into pages, layers and palettes.

#include <new>

#include "base/Error.h"
#include "base/MemoryBudget.h"
#include "model/Data.h"
#include "reader/BinaryReader.h"
#include "reader/SourceFile.h"

namespace morva {

namespace {

// Fills the document from the payload that `open` delivers. Never throws: what escapes the
// reading becomes the result, a load past the memory budget Failed. The payload buffer and
// every reader are released on return.
template <typename Open>
ReadResults LoadPayload(Data& data, std::string* reason, Open&& open) noexcept {
    const auto refuse = [reason](ReadResults result, const char* text) noexcept {
        try {
            if (reason != nullptr) *reason = text;
        } catch (...) {
        }
        return result;
    };
    try {
        const base::MemoryBudget::Scope budget;  // joins the conversion's account when there is one
        std::vector<unsigned char> payload;
        const ReadResults opened = open(payload);
        if (opened != ReadResults::Success) {
            return opened;
        }
        BinaryReader reader(payload);
        data.ReadChunks(reader, static_cast<std::uint32_t>(payload.size()));
        return ReadResults::Success;
    } catch (BinaryReader::Exceptions) {
        return refuse(ReadResults::ReadError, "the document ends early");
    } catch (ReadResults result) {
        return refuse(result, "the document's content is invalid");
    } catch (const base::Error& error) {
        return refuse(ReadResults::Failed, error.what());
    } catch (const std::bad_alloc&) {
        return refuse(ReadResults::Failed, "out of memory");
    } catch (...) {
        return refuse(ReadResults::Failed, "the document cannot be read");
    }
}

}  // namespace

ReadResults Data::Load(const std::string& path, std::string* reason) {
    return LoadPayload(*this, reason, [&](std::vector<unsigned char>& payload) {
        return ReadSourceFile(path, payload, reason);
    });
}

ReadResults Data::Load(std::istream& file, std::string* reason) {
    return LoadPayload(*this, reason, [&](std::vector<unsigned char>& payload) {
        return ReadSourceStream(file, payload, reason);
    });
}

}  // namespace morva

/*
 * Runs one fuzz input through the conversion, either in memory or through real files. An input is
 * the .mrv bytes followed by one options byte, which MakeInput appends and both runs take off the
 * end. ConvertInput reads from a string, counts and discards the output, and returns what
 * happened. ConvertInputInFolder lets DropBatch work on a real folder and aborts the process when
 * the result, the message and the files left there disagree. Both put the same memory budget in
 * force before they convert.
 */
#include "fuzz/FuzzConversion.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/MemoryBudget.h"
#include "convert/ConvertDocument.h"
#include "convert/DropBatch.h"
#include "convert/FailureMessage.h"
#include "convert/IConversionIO.h"
#include "convert/IMessageSink.h"
#include "psd/DiscardSink.h"
#include "psd/IPSDSink.h"
#include "psd/PSDWriter.h"
#include "reader/LoadError.h"

namespace mrvfuzz {

namespace {

// Not derived from std::exception, so a handler for that type between the sink and
// MemoryConversion::Write would let it pass.
struct OutputCut {};

// Counts what is written and stops the write past kMaxOutputBytes.
class CappedDiscardSink final : public psd::IPSDSink {
public:
    void Write(const void* data, std::size_t size) override {
        // Compares with the room left, as a sum of position and size could overflow; std::min
        // stops the room from wrapping below zero. With a cap of 100 and the position at 90, 10
        // bytes pass and 11 throw. The position counts, not the total written, so going back to
        // fill in a length uses up no extra room.
        if (size > kMaxOutputBytes - std::min(kMaxOutputBytes, sink_.Tell())) throw OutputCut();
        sink_.Write(data, size);
    }
    std::uint64_t Tell() override { return sink_.Tell(); }
    void Seek(std::uint64_t position) override { sink_.Seek(position); }
    std::uint64_t Size() const { return sink_.Size(); }

private:
    psd::DiscardSink sink_;
};

// The source is a byte string; the output is counted and discarded.
class MemoryConversion final : public convert::IConversionIO {
public:
    explicit MemoryConversion(std::string mrv) : mrv_(std::move(mrv)) {}

    void Load(morva::Data& data) override {
        std::istringstream stream(mrv_, std::ios_base::in | std::ios_base::binary);
        try {
            data.Load(stream);
        } catch (const morva::reader::LoadError& error) {
            // Kept before the exception goes on, because ConvertInput turns what it catches into a
            // message text alone.
            load = error.Result();
            throw;
        }
    }
    void Prepare(const morva::Data&, const char*, bool) override {}
    void Write(psd::IPSDLayerSource& layers, const psd::PSDWriteOptions& options) override {
        CappedDiscardSink sink;
        try {
            psd::WritePSD(sink, layers, options);
        } catch (const OutputCut&) {
            // A cut is no failure: the conversion returns normally and the message stays empty.
            // The sink stands outside the try so that its size can still be read here.
            outputCut = true;
        }
        outputBytes = sink.Size();
    }

    // Only a LoadError changes this, so Success beside a message means that something other than a
    // LoadError ended the run.
    morva::Data::ReadResults load = morva::Data::ReadResults::Success;
    std::uint64_t outputBytes = 0;
    bool outputCut = false;

private:
    std::string mrv_;
};

}  // namespace

// Each bit sets one choice by itself. kNameTaken is not read here, since it concerns the folder
// and not the conversion.
convert::ConversionOptions OptionsOf(std::uint8_t options) {
    convert::ConversionOptions choices;
    choices.transparent = (options & kTransparent) != 0;
    choices.unicodeNames = (options & kUnicodeNames) != 0;
    choices.preview = (options & kPreview) != 0;
    choices.rle = (options & kRle) != 0;
    if ((options & kUtf8Names) != 0) choices.nameEncoding = "UTF-8";
    return choices;
}

Outcome ConvertInput(const std::uint8_t* input, std::size_t size) {
    Outcome outcome;
    // Without an options byte there is nothing to run, and size - 1 below would wrap. An input of
    // one byte is an empty file with options.
    if (size == 0) return outcome;
    MemoryConversion io(std::string(reinterpret_cast<const char*>(input), size - 1));
    // Has a name so that it lasts through the conversion; an unnamed temporary would be gone
    // before it began.
    const base::MemoryBudget::LimitOverride budget(kBudgetBytes);
    // The same two handlers as the dialog's.
    try {
        convert::ConvertDocument(io, OptionsOf(input[size - 1]));
        outcome.outputBytes = io.outputBytes;
        outcome.outputCut = io.outputCut;
    } catch (...) {
        outcome.message = convert::DescribeFailure(std::current_exception()).text;
    }
    // Stands after the handlers so that a failed run reports its load result too.
    outcome.load = io.load;
    return outcome;
}

namespace {

// Keeps the first error message; notices and the closing count are not outcomes.
class FirstError final : public convert::IMessageSink {
public:
    void ShowMessage(const std::string& text, Kind kind, const std::string&,
                     const std::string&) override {
        if (kind == Kind::Error && message.empty()) message = text;
    }
    std::string message;
};

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Aborting makes a broken promise end the process as a crash would, after the folder's names are
// printed.
[[noreturn]] void Broken(const char* what, const std::set<std::string>& names) {
    std::fprintf(stderr, "file conversion broke its promise: %s; folder holds:", what);
    for (const std::string& name : names) std::fprintf(stderr, " '%s'", name.c_str());
    std::fprintf(stderr, "\n");
    std::abort();
}

}  // namespace

// The folder must exist and be empty: a file left in it would count as an output and be deleted at
// the end. The load result keeps its default, as DropBatch does not hand it back.
Outcome ConvertInputInFolder(const std::uint8_t* input, std::size_t size,
                             const std::string& folder) {
    Outcome outcome;
    if (size == 0) return outcome;
    const bool nameTaken = (input[size - 1] & kNameTaken) != 0;
    const std::string source = folder + "/doc.mrv";
    {
        // The inner block closes the stream, so the bytes are in the file before the conversion
        // opens it.
        std::ofstream file(source, std::ios_base::binary | std::ios_base::trunc);
        file.write(reinterpret_cast<const char*>(input), static_cast<std::streamsize>(size - 1));
    }
    std::set<std::string> before = {"doc.mrv"};
    if (nameTaken) {
        std::ofstream(folder + "/doc.psd", std::ios_base::binary).put('x');
        before.insert("doc.psd");
    }
    FirstError messages;
    convert::DropBatch batch(messages);
    const base::MemoryBudget::LimitOverride budget(kBudgetBytes);
    const bool converted = batch.ConvertFile(source, OptionsOf(input[size - 1]));
    outcome.message = messages.message;

    const std::set<std::string> after = NamesIn(folder);
    std::set<std::string> added;
    for (const std::string& name : after) {
        if (before.count(name) == 0) added.insert(name);
    }
    // Catches both mismatches: success with an error shown, and failure with none.
    if (converted != outcome.message.empty()) Broken("the result and the message differ", after);
    if (!converted && !added.empty()) Broken("a failed conversion left a file", after);
    if (converted) {
        const std::string expected = nameTaken ? "doc (0).psd" : "doc.psd";
        // Comparing whole sets finds a missing output, a wrong name and a stray extra file alike.
        // With "doc.psd" taken, the first numbered name is "doc (0).psd".
        if (added != std::set<std::string>{expected}) Broken("not one output by its name", after);
        outcome.outputBytes = std::filesystem::file_size(folder + "/" + expected);
    }
    // Removes the source and the placeholder too, so the next input starts with an empty folder.
    for (const std::string& name : after) std::filesystem::remove(folder + "/" + name);
    return outcome;
}

Bytes MakeInput(const Bytes& mrv, bool transparent) {
    // Both branches are bytes, which selects the overload below; a bool would call this function
    // again.
    return MakeInput(mrv, transparent ? kTransparent : std::uint8_t{0});
}

Bytes MakeInput(const Bytes& mrv, std::uint8_t options) {
    Bytes input = mrv;
    input.push_back(options);
    return input;
}

const char* ReadResultName(morva::Data::ReadResults result) {
    using R = morva::Data::ReadResults;
    // Has no default label, so compilers can warn when a new result lacks a name; a value outside
    // the enumeration falls through to the last return.
    switch (result) {
        case R::Success:
            return "Success";
        case R::Failed:
            return "Failed";
        case R::ReadError:
            return "ReadError";
        case R::OpenFailed:
            return "OpenFailed";
        case R::BadSignature:
            return "BadSignature";
        case R::UnsupportedVersion:
            return "UnsupportedVersion";
        case R::UnsupportedCompression:
            return "UnsupportedCompression";
        case R::DecompressionFailed:
            return "DecompressionFailed";
    }
    return "(unknown)";
}

}  // namespace mrvfuzz

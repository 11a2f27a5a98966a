// Loading of a source file into a Data document: the reader delivers the inflated payload,
// whose chunk list the document's handlers turn into pages, layers and palettes.
//
// The layout of a .mrv file, the whole of it. Little-endian throughout.
//
// File header, then the compressed payload (read by reader/SourceFile):
//   offset 0   5 bytes  signature    "MORVA"
//   offset 5   u16      version      0
//   offset 7   u8       compression  1 = one zlib stream (RFC 1950)
//   offset 8   u32      payloadSize  length after inflating; 0 is refused
//   offset 12  ...      zlib stream; whatever follows its end is ignored
//
// The inflated payload is a chunk list. A chunk (walked by IChunkSerializable::ReadChunks):
//   offset 0  u16         id    meaning depends on the list that holds the chunk
//   offset 2  u32         size  body length, the 6 header bytes not counted
//   offset 6  size bytes  body: fields, a string, pixels or a nested chunk list
// A list is chunks back to back, with no count, terminator or padding; its length comes from
// outside (the file header, or the enclosing chunk's size). Unknown ids are skipped. Each field
// is read at the width shown whatever the declared size; the walk then moves to the declared
// end. "bool" is a u8, non-zero = true; a "name" is the whole body up to its first NUL, bytes
// as stored (code page 932 in practice).
//
// Document (Data):                     Page (list 2003 of the document):
//   1000  u8    colorDepth               1000  name
//   1003  u8    imageOption              1001  i32   id
//   2002  bool  pageFixedPalette         1002  bool  itemFlag
//   2003  list  one page                 1005  u16   width
//   2004  i32   pageIndex                1006  u16   height
//   3001  u16   colorCount               1007  i32   paletteId
//   3003  list  one palette of           1008  i32   paletteIndex
//               colorCount entries       2000  u8    pageOption
//   3004  i32   paletteIndex             2003  list  one layer, sized from width, height
//   3005  i32   drawColor.index                      and colorDepth as they stand
//               (low-order byte)         2004  i32   layerIndex
//   3006  i32   backColor.index          3000  i32   frame.frameValue
//               (low-order byte)         3001  bool  frame.frameFlag
//   3007  list  drawColor                3002  u8    frame.frameMode
//   3008  list  backColor                3003  i32, u8  frame.firstValue, firstValueSet
//   4001  list  frameCoordinateSystem    3004  i32, u8  frame.secondValue, secondValueSet
//                                        3005  bool  frame.pageFrameFlag
//
// Layer (list 2003 of a page):         Palette (list 3003 of the document):
//   1000  name                           1001  i32   id
//   1001  i32   id                       1002  bool  itemFlag
//   1002  bool  itemFlag                 1005  blue, green, red of every entry in index
//   1005  bool  visible                        order; taken only when the body is exactly
//   1006  pixels, rows top to bottom,          3 x the entry count
//         one byte (an index) per pixel  2000  i32   frame.frameValue
//         at depths 1, 4, 8, three at    2001  bool  frame.frameFlag
//         15, 16, 24; taken only when    2002  u8    frame.frameMode
//         the body is exactly as long
//         as the store                 DrawBackColor (lists 3007, 3008):
//   1007  bool  layerFlag                1000  u8    index
//   2000  i32   frame.frameValue         1001  blue, green, red bytes
//   2001  bool  frame.frameFlag
//   2002  u8    frame.frameMode        FrameCoordinateSystem (list 4001):
//   2003  bool  frame.layerFrameFlag     1000  u8    kind

#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "base/MemoryBudget.h"
#include "model/Data.h"
#include "reader/BinaryReader.h"
#include "reader/Decompress.h"
#include "reader/LoadError.h"
#include "reader/SourceFile.h"

namespace morva {

namespace {

using reader::LoadError;
using reader::ReadResults;

// Fills the document from the payload that `open` delivers. What the reader and the handlers
// refuse arrives as a LoadError and passes; the few ways the machine refuses a document that
// is too large for it become one too, with Failed. Nothing else is caught: a fault of the
// program must not pass for a damaged document. The payload stays in memory only as long as
// layers read their pixels in place in it; every reader is released on the way out.
template <typename Open>
void LoadPayload(Data& data, Open&& open) {
    try {
        const base::MemoryBudget::Scope budget;  // joins the conversion's account when there is one
        auto payload = std::make_shared<base::LargeBytes>();
        open(*payload);
        const auto size = static_cast<std::uint32_t>(payload->size());
        reader::BinaryReader reader(std::move(payload));
        data.ReadChunks(reader, size);
    } catch (const base::MemoryBudget::Exceeded& error) {
        throw LoadError(ReadResults::Failed, error.what());
    } catch (const std::bad_alloc&) {
        throw LoadError(ReadResults::Failed, "out of memory");
    } catch (const std::length_error&) {
        // A size past what a container can hold at all, which a 32-bit build meets for a
        // declared payload of a few gigabytes.
        throw LoadError(ReadResults::Failed);
    }
}

}  // namespace

void Data::Load(const std::string& path, const reader::IInflater& inflater) {
    LoadPayload(
        *this, [&](base::LargeBytes& payload) { reader::ReadSourceFile(path, payload, inflater); });
}

void Data::Load(std::istream& file, const reader::IInflater& inflater) {
    LoadPayload(*this, [&](base::LargeBytes& payload) {
        reader::ReadSourceStream(file, payload, inflater);
    });
}

}  // namespace morva

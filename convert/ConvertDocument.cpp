#include "convert/ConvertDocument.h"

#include "convert/DocumentConverter.h"
#include "convert/IConversionIO.h"
#include "convert/Messages.h"
#include "convert/PaletteChoice.h"
#include "model/Data.h"
#include "model/MemoryBudget.h"

void ConvertDocument(IConversionIO& io, bool transparent) {
    const morva::MemoryBudget::Scope budget;
    morva::Data data;
    if (io.Load(data) != morva::Data::ReadResults::Success) throw messages::kLoadFailed;
    if (DocumentConverter::IsFullColor(data)) throw messages::kFullColor;
    io.Prepare(data);
    // Without its palette the colours of the file are unknown: it is as unreadable as a
    // damaged one.
    const morva::Palette* palette = ChoosePalette(data);
    if (palette == nullptr) throw messages::kLoadFailed;
    DocumentConverter converter(data, *palette, transparent);
    io.Write(converter);
}

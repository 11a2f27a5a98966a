/*
 * Joins the default inflater's name and the active vector level's name into one line.
 */
#include "convert/EngineDescription.h"

#include "base/VectorLevel.h"
#include "reader/Decompress.h"

namespace convert {

std::string EngineDescription() {
    return std::string("inflater ") + morva::reader::DefaultInflaterName() + ", vector level " +
           base::VectorLevelName(base::ActiveVectorLevel());
}

}  // namespace convert

#pragma once

namespace app {

// What every front end does first, before any conversion: past a file size limit (`ulimit -f`)
// the system would kill the process with SIGXFSZ, leaving that file's partial output and never
// converting the files after it. Ignored, the write fails with EFBIG instead: the output is
// removed, the reason shown, and the batch goes on.
void PrepareProcessSignals();

}  // namespace app

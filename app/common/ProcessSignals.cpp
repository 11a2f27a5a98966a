/*
 * Makes the process ignore SIGXFSZ on platforms that define it.
 */
#include "app/common/ProcessSignals.h"

#include <csignal>

namespace app {

void PrepareProcessSignals() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace app

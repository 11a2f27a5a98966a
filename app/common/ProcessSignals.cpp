#include "app/common/ProcessSignals.h"

#include <csignal>

void PrepareProcessSignals() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

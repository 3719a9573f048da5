/*
 * Asks the kernel about a process with signal 0, which checks without sending anything.
 */
#include "common/ProcessLife.h"

#include <cerrno>
#include <signal.h>
#include <sys/types.h>

namespace ProcessLife {

bool gone(qint64 pid)
{
    // Zero and negative ids address process groups, so they are ruled out first. Only ESRCH means
    // gone; EPERM means the process exists.
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace ProcessLife

#pragma once

#include <QtGlobal>

// Whether a process of this machine has ended, one file per system (POSIX: kill(pid, 0); Windows: the
// process's handle). False when it cannot tell (another user's process, say): a lock is never taken from a
// walker that may still be there.
namespace ProcessLife {

bool gone(qint64 pid);

} // namespace ProcessLife

/*
 * Tells whether a process has ended by opening it and reading its exit status.
 */
#include "common/ProcessLife.h"

#include <windows.h>

namespace ProcessLife {

bool gone(qint64 pid)
{
    if (pid <= 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER; // no process has that id
    DWORD status = 0;
    // An ended process can still be opened while someone holds a handle to it, so a successful
    // open is not proof of life.
    const bool ended = GetExitCodeProcess(process, &status) && status != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}

} // namespace ProcessLife

#include "cli/Console.h"

#include <cstdio>
#include <io.h>
#include <windows.h>

namespace Console {

namespace {
volatile bool stopAsked = false;

BOOL WINAPI askStop(DWORD event)
{
    if (stopAsked)
        return FALSE; // the second request: the system's own handling ends the program
    stopAsked = true;
    // Closing the console window gives the program a few seconds: the walk finishes its page in them.
    if (event == CTRL_CLOSE_EVENT)
        Sleep(4000);
    return TRUE;
}
} // namespace

void useUtf8()
{
    SetConsoleOutputCP(CP_UTF8);
}

bool errIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

const volatile bool &stopRequests()
{
    SetConsoleCtrlHandler(askStop, TRUE);
    return stopAsked;
}

} // namespace Console

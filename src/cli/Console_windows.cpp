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

void write(std::FILE *stream, const QString &text)
{
    HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        DWORD written = 0;
        WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(text.utf16()), DWORD(text.size()), &written, nullptr);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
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

#pragma once

#include <QString>
#include <cstdio>

// What the command line needs of its console, one file per system.
namespace Console {

bool errIsTerminal();
// Writes text to standard output or error (stream is stdout or stderr), at once: to a Windows console as its
// own wide characters (whatever its code page, which stays as the user set it), anywhere else as UTF-8 bytes
// (scripts rely on them).
void write(std::FILE *stream, const QString &text);
// From now on a stop request (Ctrl+C, SIGTERM; on Windows also Ctrl+Break and closing the console window)
// only sets the flag this returns; a second one ends the program at once.
const volatile bool &stopRequests();

} // namespace Console

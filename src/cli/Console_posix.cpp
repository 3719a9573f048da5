/*
 * Writes UTF-8 text to the standard streams and turns the first SIGINT or SIGTERM into a flag for
 * the caller to poll.
 */
#include "cli/Console.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace Console {

namespace {
volatile bool stopAsked = false;

extern "C" void askStop(int signal)
{
    stopAsked = true;
    // The default action is back from here, so repeating the signal ends the program.
    std::signal(signal, SIG_DFL);
}
} // namespace

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

bool errIsTerminal()
{
    return isatty(fileno(stderr)) == 1;
}

const volatile bool &stopRequests()
{
    std::signal(SIGINT, askStop);
    std::signal(SIGTERM, askStop);
    return stopAsked;
}

} // namespace Console

#pragma once

#include "common/AppError.h"

#include <QString>

// What the command line's exit status says. Scripts rely on these numbers: never change one.
enum class ExitStatus : int {
    Done = 0,
    Failed = 1,         // anything not named below
    Usage = 2,          // the command line does not read
    LoginFailed = 3,
    Network = 4,        // the forum did not answer, answered with an error, or with a page that does not read
    NotThreadPage = 5,  // a page in place of the thread's: a login form, a captcha, a refusal, gone (soft-blocked)
    Stopped = 6,        // Ctrl+C or SIGTERM: the progress is kept
    Database = 7,       // data.mdb cannot be read or written
    ThreadBusy = 8,     // another process walks the thread
    FileNotWritten = 9, // an export could not be written
    Mismatch = 10,      // verify: the published draw does not agree with itself or with the replies
};

// How each face says a failure of a kind: the command line's exit status, and whether the window's message
// box shows the message as it stands (a sentence of the program's own) or as a report with a full stop.
struct FailureFace
{
    ErrorKind kind;
    ExitStatus exitStatus;
    bool boxAsItStands;
};

const FailureFace &failureFace(ErrorKind kind);

// The message on one line: the network layer's texts carry CR LF between their parts.
QString oneLine(const QString &message);

#pragma once

#include <QString>
#include <functional>

class ADOConnection;

// Runs work (a walk of the thread, or one update of it) with the thread locked against every other walker,
// whichever program: the lock lives in the database beside the replies, and its heartbeat beats while work runs
// its event loop. Another walker holding it: AppError (ThreadBusy) naming that walker, and work never runs. A
// database that cannot be locked stops it too, unless the file is not there at all: the walk then says what is
// wrong as it stores.
void runLocked(ADOConnection &connection, const QString &threadKey, const QString &threadShown, const QString &program,
               const std::function<void()> &work);

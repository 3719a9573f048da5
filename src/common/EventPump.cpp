/*
 * Handles waiting events from inside long work, spaced by one timer that all callers share.
 */
#include "common/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>

void letWaitingEventsThrough()
{
    static QElapsedTimer sinceLast;
    if (!sinceLast.isValid() || sinceLast.elapsed() >= 10) {
        QCoreApplication::processEvents();
        // Restarted after the handling, so slow events do not use up the pause.
        sinceLast.restart();
    }
}

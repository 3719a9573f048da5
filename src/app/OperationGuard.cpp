/*
 * Lets one piece of work run at a time, with a flag that refuses a second.
 */
#include "app/OperationGuard.h"

#include <QScopeGuard>

bool OperationGuard::run(const std::function<void()> &work)
{
    if (m_busy)
        return false;
    m_busy = true;
    emit busyChanged(true);
    // Clears the flag and signals when work() returns and also when it throws.
    const auto done = qScopeGuard([this] {
        m_busy = false;
        emit busyChanged(false);
    });
    work();
    return true;
}

#pragma once

#include <QObject>
#include <functional>

// The program's operations (a walk, a search, an export, a statistics computation, in either window) run one
// at a time: one started while another runs is refused, never nested inside the other's waits and ticks.
class OperationGuard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    bool busy() const { return m_busy; }
    // Runs work unless an operation is running; false when refused. Errors pass through.
    bool run(const std::function<void()> &work);

signals:
    void busyChanged(bool busy);

private:
    bool m_busy = false;
};

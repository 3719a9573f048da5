#pragma once

#include "harvest/ThreadWalk.h"

#include <QObject>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class UpdateThrottle;

// The walk in the status bar: during a walk a progress bar over the pages ("第 i / N 页"), what was stored,
// the time spent and left, and a 停止 button; between walks the last walk's summary. Progress is shown at most
// every 100 ms; the summary at once.
class WalkStatusBar : public QObject
{
    Q_OBJECT

public:
    // Puts its widgets into the bar, before whatever the bar holds on its right; follows the walk's signals.
    WalkStatusBar(QStatusBar &bar, ThreadWalk &walk);
    // The progress bar and the stop button show while the walk runs.
    void showRunning(bool running);
    QPushButton *stopButton() const { return m_stopButton; }

private:
    void showProgress(const WalkProgress &progress);
    void showSummary(const WalkProgress &summary);
    void showRetryWait(int page, int seconds, int attempt);

    QProgressBar *m_progressBar = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_stopButton = nullptr;
    WalkProgress m_progress;              // the latest progress, shown at most every 100 ms
    UpdateThrottle *m_progressShown = nullptr;
};

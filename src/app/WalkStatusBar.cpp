/*
 * Turns the walk's signals into a progress bar, a status text and a stop button. Progress is
 * stored in m_progress and drawn through a throttle, while the summary and the retry notice write
 * the label directly. Both paths share that label, so the direct ones flush the throttle first.
 */
#include "app/WalkStatusBar.h"

#include "common/UpdateThrottle.h"
#include "harvest/ThreadWalk.h"
#include "harvest/WalkTexts.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

WalkStatusBar::WalkStatusBar(QStatusBar &bar, ThreadWalk &walk) : QObject(&bar)
{
    m_progressBar = new QProgressBar(&bar);
    m_progressBar->setObjectName(QStringLiteral("WalkProgressBar"));
    m_progressBar->setFormat(QStringLiteral("第 %v / %m 页"));
    m_progressBar->setMaximumWidth(180);
    m_progressBar->setVisible(false);
    m_status = new QLabel(&bar);
    m_status->setObjectName(QStringLiteral("WalkStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_stopButton = new QPushButton(QStringLiteral("停止"), &bar);
    m_stopButton->setObjectName(QStringLiteral("StopButton"));
    m_stopButton->setVisible(false);
    m_stopButton->setAutoDefault(false);
    // Clicking it leaves the keyboard focus where it was in the window.
    m_stopButton->setFocusPolicy(Qt::NoFocus);
    connect(m_stopButton, &QPushButton::clicked, &walk, &ThreadWalk::stop);
    m_progressShown = new UpdateThrottle(
        100,
        [this] {
            // A maximum of 0 would turn the bar into Qt's busy indicator, so an unknown total
            // counts as 1. The value is clamped too: page 7 of 5 shows as 5.
            m_progressBar->setMaximum(qMax(1, m_progress.total));
            m_progressBar->setValue(qBound(0, m_progress.page, qMax(1, m_progress.total)));
            m_status->setText(WalkTexts::progress(m_progress));
        },
        this);
    bar.addWidget(m_progressBar);
    bar.addWidget(m_status, 1);
    connect(&walk, &ThreadWalk::progressChanged, this, &WalkStatusBar::showProgress);
    connect(&walk, &ThreadWalk::finished, this, &WalkStatusBar::showSummary);
    connect(&walk, &ThreadWalk::retryWaiting, this, &WalkStatusBar::showRetryWait);
}

void WalkStatusBar::showRunning(bool running)
{
    m_stopButton->setVisible(running);
    m_progressBar->setVisible(running);
}

void WalkStatusBar::showProgress(const WalkProgress &progress)
{
    showRunning(true);
    // Stored before the request, because the throttled lambda reads m_progress when it runs;
    // reports that arrive in between are replaced by the newest.
    m_progress = progress;
    m_progressShown->request();
}

void WalkStatusBar::showSummary(const WalkProgress &summary)
{
    // A delayed progress update running after setText would replace the summary.
    m_progressShown->flush();
    m_status->setText(WalkTexts::summary(summary));
    showRunning(false);
}

void WalkStatusBar::showRetryWait(int page, int seconds, int attempt)
{
    m_progressShown->flush();
    m_status->setText(WalkTexts::retryWait(page, seconds, attempt));
}

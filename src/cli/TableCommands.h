#pragma once

#include <QStringList>

// vantorel-cli export, rank, floors and draw: the rows chosen as the window's thread choice and search
// choose them, written by the window's writers or computed by its statistics. Return the exit status; throw
// CommandFailed.
int runExportCommand(const QStringList &arguments);
int runStatsCommand(const QStringList &arguments);

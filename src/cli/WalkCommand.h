#pragma once

#include <QStringList>

// vantorel-cli walk: signs in when asked, reads the page count, goes on with the thread's saved progress (or
// starts again) and walks to the end. Returns the exit status; throws CommandFailed.
int runWalkCommand(const QStringList &arguments);

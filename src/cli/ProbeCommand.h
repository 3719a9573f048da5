#pragma once

#include <QStringList>

// vantorel-cli probe: reads the one page an address names through its forum engine and prints what the engine finds
// there, reply by reply, with every field that found nothing; nothing is stored. Returns the exit status.
int runProbeCommand(const QStringList &arguments);

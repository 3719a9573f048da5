#pragma once

#include <QStringList>

// The draw anyone can check: draw-rule announces the rule, draw --rule publishes the result with its list,
// verify checks published files.
int runDrawRuleCommand(const QStringList &arguments);
int runPublicDrawCommand(const QStringList &arguments);
int runVerifyCommand(const QStringList &arguments);

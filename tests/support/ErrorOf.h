#pragma once

#include "common/AppError.h"

#include <QString>
#include <functional>

// The message of the AppError that work throws, or "(no error)".
inline QString errorOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const AppError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

#pragma once

#include <QString>

// Why a file could not be written, for the user: "无法写入 <path>：<reason>", the reason in the program's
// language where it is one of the usual ones (folder missing, no permission, disk full, file in use or
// read-only), otherwise the system's text.
QString writeFailureText(const QString &path, const QString &systemText);

#include "common/AppError.h"

// A file that could not be written: the system's or the writer's text as it stands.
class FileError : public AppError
{
public:
    explicit FileError(QString message) : AppError(std::move(message), ErrorKind::File) {}
};

#pragma once

// Whole files as bytes, for tests that write a fixture or compare what a save wrote.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace lxtest {

// The file's bytes; empty when it cannot be read.
inline QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes bytes as the whole file; false unless every byte was written.
inline bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace lxtest

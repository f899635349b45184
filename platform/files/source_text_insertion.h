#pragma once

// Inserting bytes into a text file at several offsets in one write: the new content goes to a
// temporary file beside the text and replaces it whole (mode kept, a symbolic link followed),
// so a failure leaves the text byte for byte as it was. Names are suite names.

#include <QByteArray>
#include <QList>
#include <QString>

namespace lx::files {

struct TextInsertion
{
    qint64 offset = 0; // in bytes from the start of the file
    QByteArray bytes;
};

// Inserts every piece at its offset of the file as it is now (pieces at one offset keep their
// order). False, with the file unchanged and a reason in *error, when the file cannot be read,
// an offset lies beyond its end, or the write fails. *newSize gets the size written.
[[nodiscard]] bool InsertedIntoSourceText(const QString &fileName, QList<TextInsertion> pieces,
                                          qint64 *newSize = nullptr, QString *error = nullptr);

} // namespace lx::files

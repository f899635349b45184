#pragma once

// Writing a whole file so that a failure can never leave a half-written target: the bytes go
// to a new temporary file in the target's folder, which is synced and then renamed over the
// target. An existing target keeps its permission bits (and, where allowed, its owner); a
// symbolic link is followed and its final target replaced, so the link stays a link.

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace lx {

// Writes the parts one after another as the whole new content of fileName. False (with a
// reason in *error) when the target is a folder, the folder is missing or unwritable, or any
// write fails; the old file is then untouched and no temporary file is left.
[[nodiscard]] bool SaveFileAtomically(const QString &fileName, const QList<QByteArrayView> &parts,
                                      QString *error = nullptr);

// The path a write to fileName replaces: fileName itself, or the final target of a symbolic
// link (also of a dangling one).
QString ResolvedWriteTarget(const QString &fileName);

} // namespace lx

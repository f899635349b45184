#pragma once

// The question whether a text is saved in UTF-16 (Unicode): yes, no, no to all, yes to all.

#include <QObject>
#include <QString>

namespace lx {

// Asks whether fileName is to be saved in UTF-16. Gives mrYes (6), mrNo (7), mrNoToAll (9) or
// mrYesToAll (10); in a run without messages the default, mrYes.
int OKtoSaveXInUnicode(QObject *owner, const QString &fileName);

} // namespace lx

#pragma once
// Helpers shared by the text tag handler's sources: searching a buffer of either character width
// and giving a text its 8-bit form.

#include "platform/text/codepages.h"
#include "runtime/search/fast_str_pos.h"

#include <QByteArray>
#include <QString>

#include <type_traits>

namespace lx::tagtext {

// The text's 8-bit form; empty when the code page lacks one of its characters (such a text is
// then never found in 8-bit text, rather than found as "?").
inline QByteArray eightBit(QStringView text, int codePage)
{
    bool lossy = false;
    QByteArray out = lx::text::EncodeCodePage(text, codePage, &lossy);
    return lossy ? QByteArray() : out;
}

// Finds the pattern form that matches the buffer's character width.
template <typename Ch>
qsizetype findIn(const Ch *buf, qsizetype count, qsizetype from, const QByteArray &a,
                 const QString &w)
{
    if constexpr (std::is_same_v<Ch, char>)
        return FastStrPos(buf, count, from, a);
    else
        return FastStrPosW(buf, count, from, w);
}

} // namespace lx::tagtext

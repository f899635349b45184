#include "platform/text/utf16_text.h"

#include "platform/system/safe_save.h"

#include <QtEndian>

namespace lx {

QByteArray Utf16LinesWithBom(const QStringList &lines)
{
    qsizetype units = 1;
    for (const QString &line : lines)
        units += line.size() + 2;
    QByteArray bytes(units * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    const auto put = [&out](char16_t c) {
        qToLittleEndian<quint16>(c, out);
        out += 2;
    };
    put(0xFEFF);
    for (const QString &line : lines) {
        for (const QChar c : line)
            put(c.unicode());
        put(u'\r');
        put(u'\n');
    }
    return bytes;
}

bool SaveLinesAsUtf16(const QString &fileName, const QStringList &lines)
{
    const QByteArray bytes = Utf16LinesWithBom(lines);
    return lx::SaveFileAtomically(fileName, {QByteArrayView(bytes)});
}

} // namespace lx

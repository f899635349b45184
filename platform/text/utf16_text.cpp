#include "platform/text/utf16_text.h"

#include "platform/system/safe_save.h"

#include <QSysInfo>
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

namespace {

constexpr qsizetype kBlockUnits = qsizetype(1) << 19;

} // namespace

Utf16LineBlocks::Utf16LineBlocks(const std::function<bool(QByteArrayView)> &sink) : m_sink(sink)
{
    m_text.reserve(kBlockUnits + 4096);
    m_text += QChar(0xFEFF);
    m_lineStart = m_text.size();
}

bool Utf16LineBlocks::endLine()
{
    m_text += QLatin1StringView("\r\n");
    ++m_lines;
    m_lineStart = m_text.size();
    return m_text.size() < kBlockUnits || flush();
}

bool Utf16LineBlocks::finish()
{
    m_text.truncate(m_lineStart);
    return flush();
}

bool Utf16LineBlocks::flush()
{
    const qsizetype units = m_lineStart;
    bool ok = true;
    if (units > 0) {
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            ok = m_sink(QByteArrayView(reinterpret_cast<const char *>(m_text.utf16()), units * 2));
        } else {
            m_bytes.resize(units * 2);
            qToLittleEndian<quint16>(m_text.utf16(), units, m_bytes.data());
            ok = m_sink(m_bytes);
        }
    }
    m_text.remove(0, units);
    m_lineStart = 0;
    return ok;
}

bool SaveLinesAsUtf16(const QString &fileName,
                      const std::function<bool(Utf16LineBlocks &)> &produce)
{
    return lx::SaveFileAtomically(fileName, [&](const ChunkSink &sink) {
        Utf16LineBlocks blocks(sink);
        return produce(blocks) && blocks.finish();
    });
}

} // namespace lx

#include "platform/runtime/plain_string_list.h"

#include "platform/runtime/safe_save.h"
#include "platform/text/codepages.h"

#include <QFile>
#include <QFileInfo>

#include <QtEndian>

#include <cstring>
#include <utility>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-16 LE output writes the string's own bytes");

namespace {
void setText(QString *out, const QString &text)
{
    if (out)
        *out = text;
}

QString swappedUtf16(QByteArrayView bytes)
{
    QString out(bytes.size() / 2, Qt::Uninitialized);
    auto *d = reinterpret_cast<char16_t *>(out.data());
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < out.size(); ++i)
        d[i] = static_cast<char16_t>((s[2 * i] << 8) | s[2 * i + 1]);
    return out;
}
} // namespace

bool TLXPlainStringList::LoadFromFile(const QString &fileName, QString *reason)
{
    Clear();
    const QFileInfo fi(fileName);
    if (!fi.exists()) {
        setText(reason, QStringLiteral("%1 does not exist").arg(fileName));
        return false;
    }
    if (fi.isDir()) {
        setText(reason, QStringLiteral("%1 is a folder").arg(fileName));
        return false;
    }
    if (fi.size() > kMaxFileBytes) {
        setText(reason, QStringLiteral("%1 is larger than %2 bytes").arg(fileName).arg(kMaxFileBytes));
        return false;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        setText(reason, QStringLiteral("cannot read %1: %2").arg(fileName, f.errorString()));
        return false;
    }
    QByteArray bytes = f.read(kMaxFileBytes + 1);
    if (f.error() != QFileDevice::NoError) {
        setText(reason, QStringLiteral("cannot read %1: %2").arg(fileName, f.errorString()));
        return false;
    }
    if (bytes.size() > kMaxFileBytes) {
        setText(reason, QStringLiteral("%1 is larger than %2 bytes").arg(fileName).arg(kMaxFileBytes));
        return false;
    }
    return LoadFromBytes(bytes, reason);
}

bool TLXPlainStringList::LoadFromBytes(const QByteArray &bytes, QString *reason)
{
    Clear();
    const lx::text::Bom bom = lx::text::DetectBom(bytes);
    const QByteArrayView body = QByteArrayView(bytes).sliced(lx::text::BomLength(bom));
    qsizetype bad = 0;
    switch (bom) {
    case lx::text::Bom::Utf8:
        m_text = lx::text::DecodeCodePage(body, 65001, &bad);
        m_encoding = TextFileEncoding::Utf8Bom;
        break;
    case lx::text::Bom::Utf16LE:
    case lx::text::Bom::Utf16BE:
        if (body.size() % 2 != 0) {
            setText(reason, QStringLiteral("UTF-16 text of odd length (%1 bytes)").arg(bytes.size()));
            return false;
        }
        if (bom == lx::text::Bom::Utf16LE) {
            m_text.resize(body.size() / 2);
            std::memcpy(m_text.data(), body.data(), static_cast<std::size_t>(body.size()));
            m_encoding = TextFileEncoding::Utf16LE;
        } else {
            m_text = swappedUtf16(body);
            m_encoding = TextFileEncoding::Utf16BE;
        }
        break;
    case lx::text::Bom::None:
        if (lx::text::TryDecodeUtf8(bytes, &m_text)) {
            m_encoding = TextFileEncoding::Utf8;
        } else {
            m_text = lx::text::DecodeCodePage(bytes, m_eightBitPage, &bad);
            m_encoding = TextFileEncoding::EightBit;
            m_codePage = m_eightBitPage;
        }
        if (m_keepRaw) {
            m_raw = bytes;
            m_rawValid = true;
        }
        break;
    }
    m_undecodable = bad;
    return true;
}

bool TLXPlainStringList::SaveToFile(const QString &fileName, QString *reason, QString *note) const
{
    return SaveTextToFile(fileName, m_text, reason, note);
}

bool TLXPlainStringList::SaveAsUtf16LE(const QString &fileName, QStringView text, QString *reason)
{
    static const char bom[2] = {'\xFF', '\xFE'};
    return lx::SaveFileAtomically(
        fileName,
        {QByteArrayView(bom, 2),
         QByteArrayView(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)},
        reason);
}

bool TLXPlainStringList::SaveTextToFile(const QString &fileName, QStringView text,
                                        QString *reason, QString *note) const
{
    switch (m_encoding) {
    case TextFileEncoding::None:
        setText(note, QStringLiteral("nothing was loaded: saved as UTF-16"));
        return SaveAsUtf16LE(fileName, text, reason);
    case TextFileEncoding::Utf16LE:
        return SaveAsUtf16LE(fileName, text, reason);
    case TextFileEncoding::Utf16BE: {
        QByteArray out(text.size() * 2 + 2, Qt::Uninitialized);
        out[0] = '\xFE';
        out[1] = '\xFF';
        qToBigEndian<char16_t>(text.utf16(), text.size(), out.data() + 2);
        return lx::SaveFileAtomically(fileName, {out}, reason);
    }
    case TextFileEncoding::Utf8:
    case TextFileEncoding::Utf8Bom: {
        bool lossy = false;
        const QByteArray bytes = lx::text::EncodeCodePage(text, 65001, &lossy);
        if (lossy) {
            setText(note, QStringLiteral("the text holds unpaired surrogates: saved as UTF-16"));
            return SaveAsUtf16LE(fileName, text, reason);
        }
        static const char bom[3] = {'\xEF', '\xBB', '\xBF'};
        if (m_encoding == TextFileEncoding::Utf8Bom)
            return lx::SaveFileAtomically(fileName, {QByteArrayView(bom, 3), bytes}, reason);
        return lx::SaveFileAtomically(fileName, {bytes}, reason);
    }
    case TextFileEncoding::EightBit: {
        bool lossy = false;
        const QByteArray bytes = lx::text::EncodeCodePage(text, m_codePage, &lossy);
        if (lossy) {
            setText(note, QStringLiteral("code page %1 lacks characters of the text: saved as UTF-16")
                              .arg(m_codePage));
            return SaveAsUtf16LE(fileName, text, reason);
        }
        return lx::SaveFileAtomically(fileName, {bytes}, reason);
    }
    }
    return false;
}

void TLXPlainStringList::SetText(QString text)
{
    m_text = std::move(text);
    m_rawValid = false;
    m_raw.clear();
}

QString TLXPlainStringList::TakeText()
{
    m_rawValid = false;
    m_raw.clear();
    return std::exchange(m_text, QString());
}

void TLXPlainStringList::Clear()
{
    m_text.clear();
    m_raw.clear();
    m_rawValid = false;
    m_encoding = TextFileEncoding::None;
    m_codePage = 0;
    m_undecodable = 0;
}

void TLXPlainStringList::SetEncoding(TextFileEncoding encoding, int codePage)
{
    m_encoding = encoding;
    m_codePage = encoding == TextFileEncoding::EightBit ? codePage : 0;
}

void ConvertedStringlistToUnicode(TLXPlainStringList &list)
{
    list.SetEncoding(TextFileEncoding::Utf16LE);
}

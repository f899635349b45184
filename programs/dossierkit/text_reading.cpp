#include "programs/dossierkit/text_reading.h"

#include "platform/files/file_and_dir_iterator.h"
#include "platform/files/native_names.h"
#include "platform/text/codepages.h"
#include "platform/zip/zip_archive.h"

namespace dossierkit {
namespace {

QString decodeUtf16(QByteArrayView bytes, bool littleEndian)
{
    const qsizetype units = bytes.size() / 2; // an odd last byte is dropped
    QString out(units, Qt::Uninitialized);
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned lo = b[2 * i], hi = b[2 * i + 1];
        out[i] = QChar(static_cast<char16_t>(littleEndian ? (hi << 8 | lo) : (lo << 8 | hi)));
    }
    return out;
}

} // namespace

QString DecodeTextBytes(QByteArrayView bytes, int fallbackCodePage)
{
    using lx::text::Bom;
    const Bom bom = lx::text::DetectBom(bytes);
    const QByteArrayView body = bytes.sliced(lx::text::BomLength(bom));
    switch (bom) {
    case Bom::Utf8:
        return QString::fromUtf8(body);
    case Bom::Utf16LE:
        return decodeUtf16(body, true);
    case Bom::Utf16BE:
        return decodeUtf16(body, false);
    case Bom::None:
        break;
    }
    if (lx::text::IsValidUtf8(body))
        return QString::fromUtf8(body);
    return lx::text::DecodeCodePage(body, fallbackCodePage);
}

QString JoinLinesWithCRLF(QStringView text)
{
    QString out;
    if (text.isEmpty())
        return out;
    out.reserve(text.size() + text.size() / 32 + 2);
    qsizetype from = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        out.append(text.mid(from, i - from));
        out.append(u"\r\n");
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    if (from < n) {
        out.append(text.mid(from));
        out.append(u"\r\n");
    }
    return out;
}

bool ReadTextWithCRLF(const TFileAndDirSearchRec &file, QString &text, int fallbackCodePage)
{
    text.clear();
    QByteArray bytes;
    if (file.ZipIndex > 0) {
        lx::zip::ZipArchive zip;
        if (!zip.open(file.ZipArchive) || !zip.extract(file.ZipIndex - 1, bytes))
            return false;
    } else if (!lx::files::ReadFileBytes(file.FullName, bytes, kMaxTextFileBytes)) {
        return false;
    }
    QString decoded = DecodeTextBytes(bytes, fallbackCodePage);
    bytes =
        QByteArray(); // large texts: do not hold the bytes, the decoded and the joined text at once
    text = JoinLinesWithCRLF(decoded);
    return true;
}

} // namespace dossierkit

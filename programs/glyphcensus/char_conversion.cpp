#include "programs/glyphcensus/char_conversion.h"

#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

qsizetype BuildConversionList(const TCharDataList &rows, TCharDataList &conversion)
{
    conversion.Clear();
    ThrottledYield yield;
    for (int i = 0; i < rows.Count(); ++i) {
        yield();
        const TCharDataRec &rec = rows.Row(i);
        if (rec.code_name != rec.replacement && !rec.code_name.isEmpty() &&
            !rec.replacement.isEmpty())
            conversion.AddRow(rec);
    }
    return conversion.Count();
}

QString ConvertedFileName(const QString &fileName)
{
    const QFileInfo info(fileName);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    name += QStringLiteral(".chars_converted.txt");
    return info.dir().filePath(name);
}

bool ConvertFile(const QString &fileName, const TCharDataList &conversion, int codePage,
                 qint64 blockBytes, const std::function<bool()> &goOn)
{
    const QString target = ConvertedFileName(fileName);
    // Replacements by code unit; -1 keeps the unit.
    std::vector<int> map(65536, -1);
    for (int i = 0; i < conversion.Count(); ++i) {
        const int unit = conversion.Row(i).code_number;
        if (unit >= 0 && unit < 65536)
            map[std::size_t(unit)] = int(i);
    }
    ThrottledYield yield;
    const auto goingOn = [&] {
        yield();
        return !goOn || goOn();
    };
    glyphcensus::FileSource source(fileName, nullptr, goingOn);
    if (!source.open())
        return false;
    glyphcensus::TextEncoding encoding;
    if (!glyphcensus::DetectTextEncoding(source, blockBytes, codePage, false, encoding,
                                         [&] { return !goingOn(); }))
        return false;

    lx::AtomicFileWriter out;
    if (!out.Open(target))
        return false;
    const char16_t bom = 0xFEFF;
    bool ok = out.Write(QByteArrayView(reinterpret_cast<const char *>(&bom), sizeof bom));
    QString converted;
    const bool read = glyphcensus::DecodeText(
        source, encoding, blockBytes, glyphcensus::kDefaultPieceBytes, [&](QStringView units) {
            converted.resize(0);
            for (const QChar c : units) {
                const int row = map[c.unicode()];
                if (row < 0)
                    converted += c;
                else
                    converted += conversion.Row(row).replacement;
            }
            const qint64 bytes = converted.size() * qint64(sizeof(char16_t));
            ok = ok &&
                 out.Write(QByteArrayView(reinterpret_cast<const char *>(converted.constData()),
                                          bytes)) &&
                 goingOn();
            return ok;
        });
    if (!read || !ok) {
        out.Cancel();
        return false;
    }
    return out.Commit();
}

/*
 * Moves a set of chosen texts between a tool and files, and turns its values into display text.
 * Saving builds the whole stream in memory before the target is replaced; reading empties the set
 * and then picks the plain-text or the stream reader by the file's extension. The plain-text
 * reader rebuilds each record from the file on disk and passes it to AddIfNotInAlready(), so a
 * text listed twice is chosen once. Two free functions at the end take jump positions from the
 * front of a list.
 */
#include "framework/chosenfilesbaseU_new.h"

#include "platform/files/file_tests.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/system/paths.h"
#include "platform/system/safe_save.h"
#include "platform/system/tools.h"
#include "platform/text/codepages.h"
#include "platform/text/dates.h"
#include "platform/text/file_format.h"
#include "platform/text/utf16_text.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

// The lines of a text file in any of the suite's encodings (the detector's rules).
QStringList fileLines(const QString &fileName)
{
    // A file that cannot be read within the limit of 268435456 bytes gives no lines, just as a
    // missing one would.
    QByteArray bytes;
    if (!lx::files::ReadFileBytes(fileName, bytes, qint64(256) * 1024 * 1024))
        return {};
    int bom = 0;
    const TLXFileFormat format = lx::text::FileBufferType(bytes, false, &bom);
    const QByteArrayView body = QByteArrayView(bytes).sliced(bom);
    QString text;
    switch (format) {
    case lx::text::detected::Utf16LE:
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(body.data()), body.size() / 2);
        break;
    case lx::text::detected::Utf16BE: {
        // The bytes are swapped in pairs in a copy, because fromUtf16() without a byte-order mark
        // reads units in the machine's order. An odd last byte is dropped by the division by 2.
        QByteArray swapped(body.toByteArray());
        for (qsizetype i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(swapped.constData()),
                                  swapped.size() / 2);
        break;
    }
    case lx::text::detected::Utf8:
    case lx::text::detected::PlainAscii:
        text = QString::fromUtf8(body);
        break;
    default:
        text = lx::text::DecodeCodePage(body, GetSystemAnsiCodePage());
        break;
    }
    // The pair comes first in the pattern so that CR LF counts as one break; with a lone CR first,
    // each such line would be followed by an empty one.
    return text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

} // namespace

QString TLXFileDetails::TempFilename() const
{
    return lx::SuiteRuntimeDir() + u'/' + Tool_Name(fTool) + QStringLiteral(".chosen_texts");
}

bool TLXFileDetails::SavedToTempFile()
{
    const QString name = TempFilename();
    const bool ok = SaveAllChosenToFile(name);
    if (global_keeping_log && ok)
        AddToLogFile(lx::Format(QStringLiteral("%s saved %s"), {name, QStringLiteral("YES")}));
    return ok;
}

bool TLXFileDetails::LoadedChosenFromTempFile()
{
    // The name ends in ".chosen_texts", so the stream reader is taken and tvl_LX_Format is the one
    // result that means success.
    return ReadChosenFromFile(TempFilename()) == tvl_LX_Format;
}

bool TLXFileDetails::SaveAllChosenToFile(const QString &fileName)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A failure while building the stream returns before the target file is touched.
    if (!SaveToStream(buffer))
        return false;
    return lx::SaveFileAtomically(fileName, {QByteArrayView(buffer.data())});
}

TVLFileReadMode TLXFileDetails::ReadChosenFromFile(const QString &fileName)
{
    // The set is emptied before the file is looked at, so a missing or unreadable file leaves it
    // empty rather than as it was.
    ClearThem();
    if (QFileInfo(fileName).suffix().toLower() == QLatin1String("txt"))
        return ReadChosenFromPlainTextFile(fileName);
    if (!DriveAndFileExist(fileName))
        return tvl_failed;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return tvl_failed;
    return ReadFromStream(f) ? tvl_LX_Format : tvl_failed;
}

// Does not empty the set itself: called directly, it adds to what is there, and both the note and
// the result then count the earlier files too.
TVLFileReadMode TLXFileDetails::ReadChosenFromPlainTextFile(const QString &fileName)
{
    if (!DriveAndFileExist(fileName))
        return tvl_failed;
    for (const QString &raw : fileLines(fileName)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        QString file, date;
        for (const QString &field : line.split(u'\t')) {
            const QString f = field.trimmed();
            // The first field that names an existing file wins. Any later non-empty field is taken
            // as the date, the last one replacing those before it.
            if (file.isEmpty() && DriveAndFileExist(f))
                file = f;
            else if (!f.isEmpty())
                date = f;
        }
        if (file.isEmpty())
            continue;
        const QString absolute = QFileInfo(file).absoluteFilePath();
        struct stat st
        {
        };
        if (::stat(lx::files::NativeFromName(absolute).constData(), &st) != 0)
            continue;
        // Seconds and nanoseconds are joined as milliseconds: 12 s and 345678901 ns give 12345.
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                                              st.st_mtim.tv_nsec / 1000000);
        const qsizetype slash = absolute.lastIndexOf(u'/');
        // A file directly under the root has its slash at 0 and gets "/" instead of an empty
        // folder.
        const QString folder = slash <= 0 ? QStringLiteral("/") : absolute.left(slash);
        TChosenFile_BaseRec rec;
        // This is -1 for a folder not met before; AddIfNotInAlready() then goes by the folder name
        // passed with the record.
        rec.folder = GetFolderIndex(folder);
        rec.zip_entry = 0;
        rec.last_write = lx::DateTimeToDays(when);
        QDateTime textDate;
        // A date that is missing or cannot be parsed is replaced by the file's modification time.
        rec.text_date = !date.isEmpty() && lx::UserStrDateAndTimeParsed(date, textDate)
                            ? lx::DateTimeToJulianAddingConst(textDate)
                            : lx::DateTimeToJulianAddingConst(when);
        rec.size = st.st_size;
        rec.words = -1;
        rec.format = 0;
        rec.name = absolute.mid(slash + 1);
        m_yield();
        AddIfNotInAlready(rec, folder);
    }
    fNotes.append(lx::FormatRes(u"_LXNManyTextFilesLoadedFrom", {double(FileCount()), fileName}));
    return FileCount() > 0 ? tvl_txt : tvl_failed;
}

bool TLXFileDetails::WriteAllChosenToFileAsPlainText(const QString &fileName)
{
    QStringList lines;
    lines.reserve(FileCount());
    for (int i = 0; i < FileCount(); ++i)
        lines.append(FullFilename(i));
    return lx::SaveLinesAsUtf16(fileName, lines);
}

QString TLXFileDetails::FormatJulianDateAsString(double julian)
{
    return lx::JulianToStringRemovingConst(julian);
}

QString TLXFileDetails::SizeAsString(std::int64_t size)
{
    // The format takes a floating-point value, hence the cast; sizes are exact up to 2 to the
    // power 53.
    return lx::Format(QStringLiteral("%.0n"), {double(size)});
}

QString TLXFileDetails::WordsAsString(std::int32_t words)
{
    // Covers both 0 and the -1 that newly chosen files carry until their words are counted.
    return words < 1 ? QStringLiteral("??") : SizeAsString(words);
}

QString TLXFileDetails::WantedAsString(std::uint8_t status)
{
    switch (status) {
    case 0:
        return QStringLiteral("??");
    case 1:
        return lx::Res(u"_LXOK");
    default:
        return lx::FormatRes(u"_LXXNotFound", {QString()});
    }
}

std::int32_t FirstJumpPosition(const T1LongintList *list)
{
    if (!list || list->isEmpty())
        return 0;
    // Raising the value to 1 keeps 0 free to mean that there is no position: a stored -5 gives 1.
    const std::int32_t first = std::max<std::int32_t>(list->front(), 1);
    if (global_keeping_log)
        AddToLogFile(lx::Format(
            QStringLiteral("Jumping to position %d (hex %s)"),
            {first, QStringLiteral("%1").arg(quint32(first), 8, 16, QLatin1Char('0')).toUpper()}));
    return first;
}

std::int32_t PopFirstJumpPosition(T1LongintList *list)
{
    if (!list || list->isEmpty())
        return 0;
    // Removing the last remaining position leaves an empty list, for which the next call gives 0.
    list->removeFirst();
    return FirstJumpPosition(list);
}

#include "concordance/concordance_list.h"
#include "concordance/kwicker_filenamelist.h"
#include "platform/files/file_backups.h"
#include "platform/files/source_text_insertion.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/native_names.h"
#include "platform/text/codepages.h"

#include <QHash>

#include <map>

namespace {

// The text's bytes in a source text's own encoding.
QByteArray inFileEncoding(const QString &text, std::uint8_t kindOfFile)
{
    switch (kindOfFile) {
    case 3:
        return text.toUtf8();
    case lxformat::Unicode: {
        QByteArray out;
        for (QChar c : text)
            out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return out;
    }
    case 8: {
        QByteArray out;
        for (QChar c : text)
            out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        return out;
    }
    default:
        return lx::text::EncodeCodePage(text, GetSystemAnsiCodePage());
    }
}

} // namespace

int TConcordanceList::ModifySourceTexts(int how, const QString &SW_char, const QString &initials,
                                        bool dated)
{
    Q_UNUSED(SW_char);
    Q_UNUSED(dated);
    m_modifySkipped = 0;
    if (how != 1 || !fileNames)
        return 0;
    // The lines of each text, in list order, with what goes in before each hit.
    std::map<int, QList<int>> linesOfText;
    for (int i = 0; i < Count(); ++i) {
        const TConcordanceEntry *line = Line(i);
        if (!line || line->GetCategory().isEmpty())
            continue;
        linesOfText[line->data().base.filenum_1_based_original - 1].append(i);
    }
    int changed = 0;
    for (const auto &[text, rows] : linesOfText) {
        const int place = fileNames->PlaceOf(text, true);
        TKwickerFilenameEntry *entry = fileNames->Entry(place);
        const QString name = entry ? entry->FullFilename() : QString();
        // A zip member or a text changed since the concordance was made is never written.
        if (!entry || !lx::files::FileIsWritable(name) ||
            lx::files::FileSizeOf(name) != entry->EntryRec().other_data.file_size ||
            !lx::files::EnsureBackup(name)) {
            ++m_modifySkipped;
            continue;
        }
        const std::uint8_t kind = entry->EntryRec().other_data.KindOfFile;
        QList<lx::files::TextInsertion> pieces;
        // Each line's place in the file, and its insertion's length there, in bytes.
        QList<std::pair<qint64, qint64>> placed;
        for (int row : rows) {
            const TConcordanceEntry *line = Line(row);
            QString insert = line->GetCategory();
            if (!initials.isEmpty())
                insert += QStringLiteral(" tid=\"%1\"").arg(initials);
            const bool converted = line->data().base.converted_to_Unicode != 0;
            // A line converted in memory counts its positions in UTF-16 over an 8-bit text.
            const qint64 offset =
                converted ? line->data().base.byte_position / 2 : line->data().base.byte_position;
            const QByteArray bytes = inFileEncoding(insert, kind);
            pieces.append({offset, bytes});
            placed.append({offset, bytes.size()});
        }
        qint64 newSize = 0;
        if (!lx::files::InsertedIntoSourceText(name, pieces, &newSize)) {
            ++m_modifySkipped;
            continue;
        }
        // Every line of the text moves on by what went in before it (at its own place too, so
        // that it stands after its inserted text), in its own units.
        QHash<int, qint64> shift;
        for (int i = 0; i < Count(); ++i) {
            TConcordanceEntry *line = Line(i);
            if (!line || line->data().base.filenum_1_based_original - 1 != text)
                continue;
            const bool converted = line->data().base.converted_to_Unicode != 0;
            const qint64 own =
                converted ? line->data().base.byte_position / 2 : line->data().base.byte_position;
            qint64 before = 0;
            for (const auto &[offset, length] : placed)
                if (offset <= own)
                    before += length;
            shift.insert(i, converted ? before * 2 : before);
        }
        for (auto it = shift.cbegin(); it != shift.cend(); ++it)
            Line(it.key())->mutableData().base.byte_position += std::int32_t(it.value());
        entry->mutableRec().other_data.file_size = newSize;
        changed += int(rows.size());
    }
    return changed;
}

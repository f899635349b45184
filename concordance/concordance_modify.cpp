#include "concordance/concordance_holder.h"
#include "concordance/concordance_list.h"
#include "concordance/kwicker_filenamelist.h"
#include "platform/files/file_backups.h"
#include "platform/files/source_text_insertion.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/native_names.h"
#include "platform/text/codepages.h"
#include "runtime/date_references.h"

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

bool isWideText(std::uint8_t kindOfFile)
{
    return kindOfFile == lxformat::Unicode || kindOfFile == 8;
}

// The hit's place in its text's file, in bytes: a line converted to UTF-16 in memory counts
// its positions in UTF-16 over an 8-bit text.
qint64 fileOffsetOf(const TKwickerEntryRecBase &b)
{
    return b.converted_to_Unicode ? b.byte_position / 2 : b.byte_position;
}

// The typed-in search word of a line, empty when the holder has no such search word.
QString searchWordOf(const TConcordanceList &list, const TKwickerEntryRecBase &b)
{
    const auto *holder = dynamic_cast<const TConcordanceHolder *>(list.Holder());
    if (!holder || b.sw_number < 0 || b.sw_number >= holder->SearchWords().Count())
        return {};
    return holder->SearchWords().TypedInWord(b.sw_number);
}

} // namespace

int TConcordanceList::ModifySourceTexts(int how, const QString &SW_char, const QString &initials,
                                        bool dated)
{
    m_modifySkipped = 0;
    if ((how != 1 && how != 2) || !fileNames || (how == 2 && SW_char.isEmpty()))
        return 0;
    // The date reference of the run; only a dated run reads the clock.
    const std::int64_t now = dated ? NowAsInteger() : 0;
    // The lines to change of each text, in list order.
    std::map<int, QList<int>> linesOfText;
    for (int i = 0; i < Count(); ++i) {
        const TConcordanceEntry *line = Line(i);
        if (!line)
            continue;
        const bool wanted = how == 1 ? !line->GetCategory().isEmpty()
                                     : searchWordOf(*this, line->data().base).contains(u' ');
        if (wanted)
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
        // Each changed line's place in the file, and its insertion's length there, in bytes.
        QList<std::pair<qint64, qint64>> placed;
        int changedHere = 0;
        qint64 newSize = 0;
        bool written = false;
        if (how == 1) {
            QList<lx::files::TextInsertion> pieces;
            for (int row : rows) {
                const TConcordanceEntry *line = Line(row);
                QString insert = line->GetCategory();
                if (!initials.isEmpty())
                    insert += QStringLiteral(" tid=\"%1\"").arg(initials);
                if (dated)
                    LogDateReference(now);
                const qint64 offset = fileOffsetOf(line->data().base);
                const QByteArray bytes = inFileEncoding(insert, kind);
                pieces.append({offset, bytes});
                placed.append({offset, bytes.size()});
            }
            written = lx::files::InsertedIntoSourceText(name, pieces, &newSize);
            changedHere = written ? int(rows.size()) : 0;
        } else {
            // Each altered hit gets the date reference, or the initials with its number among
            // the changed lines, inserted right before it.
            const auto marker = [&](int hit) {
                ++changedHere;
                const qint64 offset = fileOffsetOf(Line(rows[hit])->data().base);
                QString markerText;
                if (dated)
                    markerText = LogDateReference(now);
                else if (!initials.isEmpty())
                    markerText =
                        WithStartAndCloseMarkers(initials + QString::number(changed + changedHere));
                const QByteArray bytes = inFileEncoding(markerText, kind);
                if (!bytes.isEmpty())
                    placed.append({offset, bytes.size()});
                return bytes;
            };
            QList<lx::files::HitAlteration> hits;
            const bool wide = isWideText(kind);
            for (int row : rows) {
                const TKwickerEntryRecBase &b = Line(row)->data().base;
                const qint64 offset = fileOffsetOf(b);
                hits.append({wide ? offset / 2 + 1 : offset + 1, b.hit_characters});
            }
            if (wide) {
                written = lx::files::AlterFileW(
                    name, hits, SW_char.front().unicode(), kind == 8,
                    [&](int hit, const QString &) { return marker(hit); }, &newSize);
            } else {
                // The character must stand for itself as one byte of the text.
                const QByteArray ch = inFileEncoding(SW_char.left(1), kind);
                const bool oneByte =
                    ch.size() == 1 &&
                    (kind == 3 ? QString::fromUtf8(ch) == SW_char.left(1)
                               : lx::text::DecodeCodePage(ch, GetSystemAnsiCodePage()) ==
                                     SW_char.left(1));
                written = oneByte &&
                          lx::files::AlterFileA(
                              name, hits, ch[0], kind == 3,
                              [&](int hit, const QByteArray &) { return marker(hit); }, &newSize);
            }
            if (!written)
                changedHere = 0;
        }
        if (!written) {
            ++m_modifySkipped;
            continue;
        }
        // Every line of the text moves on by what went in before it (at its own place too, so
        // that it stands after its inserted text), in its own units.
        QHash<int, qint64> shift;
        for (int i = 0; i < Count() && !placed.isEmpty(); ++i) {
            TConcordanceEntry *line = Line(i);
            if (!line || line->data().base.filenum_1_based_original - 1 != text)
                continue;
            const qint64 own = fileOffsetOf(line->data().base);
            qint64 before = 0;
            for (const auto &[offset, length] : placed)
                if (offset <= own)
                    before += length;
            shift.insert(i, line->data().base.converted_to_Unicode ? before * 2 : before);
        }
        for (auto it = shift.cbegin(); it != shift.cend(); ++it)
            Line(it.key())->mutableData().base.byte_position += std::int32_t(it.value());
        entry->mutableRec().other_data.file_size = newSize;
        changed += changedHere;
    }
    return changed;
}

// Reading one concordance line again from its source text, with a wider window.

#include "concordance/concordance_holder.h"
#include "concordance/concordance_list.h"
#include "concordance/kwicker_buffer_processor.h"

#include <QFileInfo>

#include <algorithm>

TKwickerEntryRec TConcordanceList::KwickerData(int ARow, bool re_reading_from_source)
{
    TConcordanceEntry *line = Line(ARow);
    if (!line)
        return {};
    TKwickerEntryRec &rec = line->mutableData();
    auto *holder = dynamic_cast<TConcordanceHolder *>(Holder());
    if (!re_reading_from_source || rec.base.conc_line_chars >= 5000 || !holder || !fileNames)
        return rec;
    const int original = rec.base.filenum_1_based_original - 1;
    const QString name = fileNames->FilenameAt(original, true);
    const TKwickerFilenameEntryRecPlus entry = fileNames->FilenameRecordAt(original, true);
    const QFileInfo info(name);
    // Gone, no plain file (a zip member is not read again), or changed since the lines were
    // made: the positions would land elsewhere.
    if (fileNames->GetAFileStatus(original, true) >= lxfilestatus::Missing || name.isEmpty() ||
        !info.isFile() ||
        (entry.other_data.file_size > 0 && info.size() != entry.other_data.file_size)) {
        fileNames->SetAFileStatus(original, true, lxfilestatus::Missing);
        return rec;
    }
    SetListBusy(5);
    fileNames->SetAFileStatus(original, true, lxfilestatus::Found);
    rec.base.conc_line_chars += 2000;
    const int chars = std::min<int>(rec.base.conc_line_chars, kMaxLineCharacters);
    {
        TKwickerBufferProcessor scanner(holder, false, {}, &holder->SearchWords(), nullptr, nullptr,
                                        nullptr, nullptr, lxlist::Concordance, false, false, false,
                                        nullptr, name, 0, entry.other_data.TextualDateAndTime,
                                        QDateTime(), holder->TextTagHandler());
        scanner.SetReadTheWholeFile(false);
        scanner.SetCharactersToSaveOnDisk(chars);
        // A window wide enough for half the line before the hit and half after it in any
        // encoding (up to four bytes a character); the line is cut from it as a whole reading
        // cuts it.
        const qint64 fileByte =
            rec.base.converted_to_Unicode ? rec.base.byte_position / 2 : rec.base.byte_position;
        const qint64 start = std::max<qint64>(fileByte - (qint64(chars) / 2 + 4) * 4, 0);
        scanner.StartReadingFromByte = start;
        scanner.KnownBytePosition = rec.base.byte_position;
        scanner.SpareBufferSize = std::uint32_t((qint64(chars) + 16) * 4 + 512);
        scanner.fKnownKwickerEntryPtr = &rec;
        fAtFileEdge[0] = start == 0;
        fAtFileEdge[1] = false;
        if (scanner.SetupTheBuffer() == 1 && scanner.ReadAndProcess(-1) == 1)
            fAtFileEdge[1] =
                start + qint64(scanner.SpareBufferSize) >= holder->filechanges.text_size;
    }
    SetListBusy(0);
    return rec;
}

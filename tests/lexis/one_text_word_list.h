#pragma once

#include "lexis/vocabler_holder.h"

#include <QList>
#include <QString>

#include <utility>

namespace lxtest {

// Saves at path a word list of the words with their counts, from the one text
// "/corpus/<name>.txt". Its entries are UTF-16 when unicode is set; otherwise they hold a byte
// a character and the list has the text format given.
inline bool SaveOneTextWordList(const QString &path, const QString &name,
                                const QList<std::pair<QString, int>> &counts, bool unicode,
                                TLXFileFormat eightBitFormat = lxformat::NotKnown)
{
    T_WholeVocablerHolder h;
    TLXVocabler &list = *h.MainListOfKind(lxlist::WordList);
    list.SetUnicode(unicode);
    list.SetTextFormat(unicode ? lxformat::Unicode : eightBitFormat);
    std::int32_t sum = 0;
    for (const auto &[w, n] : counts) {
        list.AddEntry({1, n, 0, w, {}, {}});
        sum += n;
    }
    TOne_text_stats_rec rec;
    rec.file_name = QStringLiteral("/corpus/") + name + QStringLiteral(".txt");
    rec.SetInt(lxstats::Tokens, sum);
    h.StatsList()->AddText(rec);
    h.StatsList()->ComputeTotalWordStats();
    return h.SaveToFile(path, 0, 0, 0);
}

} // namespace lxtest

// The export of a word list's compound words: words that split into a head and a tail that are
// both words of the list, written as a text file or a workbook.

#include "framework/lantro_minimal_progress.h"
#include "lexis/vocabler_base.h"
#include "model/main_word_finder.h"
#include "model/model_hooks.h"
#include "model/work_derived.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/large_buffers.h"
#include "platform/system/native_names.h"
#include "platform/text/text_lines.h"
#include "platform/text/text_loader.h"
#include "platform/text/utf16_text.h"
#include "platform/workbook/excel_calls.h"
#include "runtime/lists/export_cells.h"
#include "runtime/lists/lem_match_stop_rel_lists.h"
#include "runtime/signatures.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Words that a split may not use as its head (prefix file) or tail (suffix file), compared
// ignoring case. Read like the other list files: a byte-order mark decides, else UTF-8 when
// valid, else the 8-bit code page; empty lines, lines beginning with ";", lines shorter than
// the minimum part and overlong lines are dropped. A missing file gives an empty list.
class AffixWords
{
public:
    AffixWords(const QString &fileName, int minPart)
    {
        if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
            return;
        QByteArray bytes;
        if (!lx::files::ReadFileBytes(fileName, bytes, TLemMatchStopRelHolder::kMaxListFileBytes))
            return;
        const QString text = lx::text::DecodeWholeText(bytes, GetSystemAnsiCodePage());
        bytes = QByteArray();
        for (QStringView line : lx::text::LineViewsOf(text)) {
            if (line.size() > TLemMatchStopRelHolder::kMaxListLineChars)
                continue;
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(u';') || line.size() < minPart)
                continue;
            m_words.insert(line.toString().toCaseFolded());
        }
    }
    int Count() const { return int(m_words.size()); }
    bool Holds(QStringView word) const
    {
        return !m_words.isEmpty() && m_words.contains(word.toString().toCaseFolded());
    }

private:
    QSet<QString> m_words;
};

// A quick first test of whether a text can be a word of the list: one bit per word for a hash
// of its characters, set once for all words. A clear bit proves the text no word of the list,
// which spares the look-ups of nearly all splits that are no words; a set bit proves nothing.
class WordBits
{
public:
    explicit WordBits(const TLXVocabler &list)
    {
        // Written once from the start: whole huge pages spare a fault per page.
        lx::ReserveHugePages(m_bits, kBits / 64);
        m_bits.assign(kBits / 64, 0);
        for (int i = 0; i < list.Count(); ++i) {
            if (const TVocablerEntry *e = list.At(i)) {
                const std::uint32_t k = bitOf(e->data.word);
                m_bits[k >> 6] |= std::uint64_t(1) << (k & 63);
            }
        }
    }
    bool MayHold(QStringView text) const
    {
        const std::uint32_t k = bitOf(text);
        return (m_bits[k >> 6] >> (k & 63)) & 1U;
    }

private:
    static constexpr std::uint32_t kBits = 1U << 22;

    // FNV-1a over the UTF-16 units, folded to the table's size.
    static std::uint32_t bitOf(QStringView text)
    {
        std::uint32_t h = 2166136261U;
        for (const QChar c : text)
            h = (h ^ c.unicode()) * 16777619U;
        return (h ^ (h >> 22)) & (kBits - 1);
    }

    std::vector<std::uint64_t> m_bits;
};

} // namespace

bool TLXVocabler::ExportedCompounds(const QString &output, const QString &prefixFile, int minPart,
                                    std::int32_t minFreq, const QString &suffixFile)
{
    minPart = std::max(minPart, 0);
    const bool workbook =
        output.endsWith(QStringLiteral(".xls")) || output.endsWith(QStringLiteral(".xlsx"));
    const AffixWords prefixes(prefixFile, minPart);
    const AffixWords suffixes(suffixFile, minPart);

    const QString title = lx::Res(u"_LXCompounds").toUpper();
    QStringList settings;
    settings.append(lx::FormatRes(u"_LXMinFrequencyX", {minFreq}));
    settings.append(lx::FormatRes(u"_LXMinimumLengthLetters", {minPart}));
    const auto nameList = [&settings](const char16_t *kind, const AffixWords &words) {
        if (words.Count() > 0)
            settings.append(lx::FormatRes(u"_LXXList", {lx::Res(kind)}) + QStringLiteral(": ") +
                            lx::FormatRes(u"_LXNEntries", {words.Count()}));
    };
    nameList(u"_LXSuffix", suffixes);
    nameList(u"_LXPrefix", prefixes);

    auto *holder = dynamic_cast<TLantrovexholder *>(Holder());
    QStringList lines;
    int row = 0;
    if (workbook) {
        if (holder)
            holder->DoStartAnExcelFile(TExcel_job_task::exc_saveas, this);
        else
            StartAnExcelFile(1);
        SetAnActiveSheetname(1, title);
        SetAColumnWidthInChars(3, 30);
        for (int c = 4; c <= 7; ++c)
            SetAColumnWidthInChars(c, 15);
        for (const QString &line : settings)
            SetACellString(++row, 1, line);
    } else {
        lines.append(
            lx::Format(QStringLiteral("%s: %s (%s)"),
                       {LantrovexControllerCaption(), ListTypeAsString(lxlist::WordList),
                        lx::FormatDateTime(QStringLiteral("c"), QDateTime::currentDateTime())}));
        lines.append(title);
        lines.append(QString(60, u'*'));
        lines.append(settings);
        lines.append(QString(60, u'*'));
    }

    // An entry that may be split, or be a head: present, frequent enough, long enough.
    const auto usable = [minFreq](const TVocablerEntry *e, qsizetype minLength) {
        return e && e->data.word.size() >= minLength && e->data.freq >= minFreq &&
               e->JoinedTo() == nullptr;
    };
    // Heads and tails are found as the list's word search finds them.
    const TMainWordFinder places(*this, false);
    const WordBits maybeWords(*this);
    const bool showing = global_progress && !lx::modelProgressHidden();
    const int n = Count();
    int compounds = 0;
    QString line;
    std::vector<std::pair<QStringView, QStringView>> splits;
    for (int i = 0; i < n; ++i) {
        if (i % 256 == 0) {
            if (showing)
                global_progress->OverallPercent(int(std::int64_t(i) * 100 / n));
            MyYieldProcess();
        }
        const TVocablerEntry *e = At(i);
        if (!usable(e, 2 * qsizetype(minPart)))
            continue;
        const QStringView word = e->data.word;
        splits.clear();
        for (qsizetype k = minPart; k <= word.size(); ++k) {
            const QStringView tail = word.mid(k);
            if (tail.size() < minPart || suffixes.Holds(tail))
                break;
            // A split inside a surrogate pair is no split into words.
            if (k > 0 && word[k - 1].isHighSurrogate())
                continue;
            if (!maybeWords.MayHold(tail))
                continue;
            const TVocablerEntry *t = At(places.Find(tail));
            if (!t || t->data.freq < minFreq)
                continue;
            const QStringView head = word.first(k);
            if (!maybeWords.MayHold(head) || !usable(At(places.Find(head)), minPart) ||
                prefixes.Holds(head) || head.contains(u'\'') || tail.contains(u'\''))
                continue;
            splits.emplace_back(head, tail);
        }
        if (splits.empty())
            continue;
        ++compounds;
        if (workbook) {
            ++row;
            SetACellInt(row, 1, compounds);
            SetACellString(row, 2, word.toString());
            int col = 2;
            for (const auto &[head, tail] : splits) {
                SetACellString(row, ++col, head.toString());
                SetACellString(row, ++col, tail.toString());
            }
        } else {
            line = word.toString();
            for (const auto &[head, tail] : splits) {
                line += QStringLiteral("\t{");
                line += head;
                line += u',';
                line += tail;
                line += u'}';
            }
            lines.append(line);
        }
    }
    if (showing)
        global_progress->OverallPercent(100);

    bool written = false;
    if (workbook) {
        if (holder) {
            written = holder->DoCloseAnExcelfile(output);
        } else {
            written = SaveAnExcelFile(output);
            CloseAnExcelFile();
            if (!written)
                lx::FailedToSave(nullptr, output);
        }
    } else {
        written = lx::SaveLinesAsUtf16(output, lines);
        if (!written)
            lx::FailedToSave(nullptr, output);
    }
    return written && n > 0;
}

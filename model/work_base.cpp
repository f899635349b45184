#include "model/work_base.h"

#include "model/model_hooks.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/zip/zip_archive.h"
#include "runtime/streams.h"

#include <QColor>
#include <QFile>

#include <cmath>
#include <functional>
#include <limits>
#include <new>

TLXBaseLemmaMatchCapableList::TLXBaseLemmaMatchCapableList(TLXBaseHolder *holder,
                                                           TLXEntryClass entryClass,
                                                           TGrid_alternatives gridAlternative,
                                                           TLantrovexList listKind,
                                                           std::int32_t toolSignature)
    : TLXSister(holder, std::move(entryClass), gridAlternative, listKind, toolSignature)
{
}

TLXBaseLemmaMatchCapableList::~TLXBaseLemmaMatchCapableList() = default;

bool TLXBaseLemmaMatchCapableList::ReportProgressPercent(int percent)
{
    lx::modelThisPercent(percent);
    return true;
}

void TLXBaseLemmaMatchCapableList::ReportProgressShortMessage(const QString &message)
{
    TLXSister::ReportProgressShortMessage(message);
    lx::modelShortMessage(message);
}

void TLXBaseLemmaMatchCapableList::DoASort(int column, int from, int to)
{
    StartSort(column, from, to);
    SortThem(from, to);
    FinishSort(column);
}

void TLXBaseLemmaMatchCapableList::StartSort(int column, int from, int to)
{
    ReportProgressPercent(0);
    if (column >= 0)
        current_sort_column = column;
    TListSortBlock &block = SortBlock();
    block.whole_list_ascending =
        (block.main_sort_by_word && from <= 0 && to >= Count() - 1 && GetSortAscending(0)) ? 1 : 0;
}

void TLXBaseLemmaMatchCapableList::FinishSort(int column)
{
    SetLastSortBlock(SortBlock());
    if (column >= 0) {
        TtriBool state = tbUnknown;
        for (int level = GetSortLevelsAvailable(); level >= 0; --level) {
            if (SortBlock().levels[level].column == column) {
                state = BooleanToTriBool(GetSortAscending(level));
                break;
            }
        }
        SetColumnSortStateAscending(column, state);
    }
    DoAnyFreqSorting();
}

bool TLXBaseLemmaMatchCapableList::SaveToStream(QIODevice &s)
{
    bool ok = TLXSister::SaveToStream(s);
    try {
        TListSortBlock &block = SortBlock();
        block.saved_by_this_format = 1;
        SetVersionNumber(std::max(GetVersionNumber(), lxversion::CommonListPart));
        const auto bytes = SortBlockToBytes(block);
        const std::uint8_t unicode = GetTextFormat() == lxformat::Unicode ? 1 : 0;
        ok = ok && lx::writeBytes(s, bytes.data(), qint64(bytes.size())) &&
             lx::writeLE(s, unicode) && lx::writeLE<std::uint8_t>(s, 0);

        ThrottledYield yield;
        std::int32_t stored = 0;
        const int n = Count();
        for (int i = 0; i < n && ok; ++i) {
            yield();
            index_being_saved = i;
            if (GetNotForSaving(i))
                continue;
            if (i % 1024 == 0)
                ReportProgressPercent(int(qint64(i) * 100 / n));
            const TLXBaseListObject *e = Get(i);
            ok = e->SaveToStream(s);
            ++stored;
            const bool hasPrivate = e->PrivateObjExists();
            ok = ok && lx::writeLE<std::uint8_t>(s, hasPrivate ? 1 : 0);
            if (ok && hasPrivate)
                ok = e->SavePrivateToStream(*this, s, StoredListInfo().Info());
            const auto &joins = e->Joins();
            const bool hasJoined = !joins.empty();
            ok = ok && lx::writeLE<std::uint8_t>(s, hasJoined ? 1 : 0);
            if (ok && hasJoined) {
                ok = lx::writeLE<std::int32_t>(s, std::int32_t(joins.size()));
                for (size_t j = 0; j < joins.size() && ok; ++j)
                    ok = joins[j]->SaveToStream(s);
            }
        }
        index_being_saved = -1;
        if (ok && StoredListInfo().Entries() != stored) {
            StoredListInfo().SetEntries(stored);
            ok = StoredListInfo().ResaveEntries(s);
        }
        ReportProgressPercent(0);
        if (ok)
            ClearModifications();
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    return ok;
}

bool TLXBaseLemmaMatchCapableList::ReadFromStream(QIODevice &s)
{
    bool ok = TLXSister::ReadFromStream(s);
    if (!ok) {
        ClearModifications();
        return false;
    }
    try {
        std::array<std::uint8_t, 104> bytes{};
        std::uint8_t unicode = 0;
        std::uint8_t reserved = 0;
        ok = lx::readBytes(s, bytes.data(), qint64(bytes.size()));
        if (ok) {
            SortBlock() = SortBlockFromBytes(bytes.data());
            SortBlock().levels_available = std::clamp(SortBlock().levels_available, 0, 2);
            if (GetVersionNumber() == 0)
                SetSortSettingsToDefault(false);
            ok = lx::readLE(s, unicode) && lx::readLE(s, reserved);
        }
        if (ok)
            SetUnicode(unicode != 0);

        const std::int32_t n = StoredListInfo().Entries();
        // Every entry record holds at least its two flag bytes.
        ok = ok && n >= 0 && qint64(n) * 2 <= lx::bytesRemaining(s);

        const lx::ModelHooks &hooks = lx::modelHooks();
        const bool hidden = lx::modelProgressHidden();
        if (ok && !hidden && hooks.progressInTool && hooks.progressInTool() &&
            OnGetCentreOfMainForm() && hooks.showProgressAtShell &&
            n >= progress_show_in_Shell_thresholds(ListType()))
            hooks.showProgressAtShell(OnGetCentreOfMainForm()());

        ThrottledYield yield;
        for (std::int32_t i = 0; ok && i < n; ++i) {
            if (global_panic_state >= 2) {
                ok = false;
                break;
            }
            if (i % 1024 == 0 && n > 1023 && !hidden)
                ReportProgressPercent(int(qint64(i) * 100 / n));
            yield();
            index_being_read = i;
            std::unique_ptr<TLXBaseListObject> e = NewEntry();
            ok = e->ReadFromStream(s);
            std::uint8_t flag = 0;
            if (ok)
                ok = lx::readLE(s, flag) && flag <= 1;
            if (ok && flag == 1) {
                e->EnsurePrivateObjExists();
                ok = e->ReadPrivateFromStream(*this, s, StoredListInfo().Info());
            }
            if (ok)
                ok = lx::readLE(s, flag) && flag <= 1;
            if (ok && flag == 1) {
                e->EnsurePrivateObjExists();
                std::int32_t joined = 0;
                ok = lx::readLE(s, joined) && joined >= 0 && joined <= lx::bytesRemaining(s);
                for (std::int32_t j = 0; ok && j < joined; ++j) {
                    std::unique_ptr<TLXBaseListObject> form = NewEntry();
                    ok = form->ReadFromStream(s);
                    e->AddPrivateJoinInstance(std::move(form));
                }
            }
            Add(std::move(e));
        }
        index_being_read = -1;
        if (global_panic_state == 0 && SortBlock().saved_by_this_format == 0 &&
            ListType() != lxlist::KeyWordDatabase && ListType() != lxlist::TextStatistics)
            DoAlphabeticalAscendingSort();
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    ClearModifications();
    return ok;
}

TLXEldestSister::TLXEldestSister(TLXBaseHolder *holder, TLXEntryClass entryClass,
                                 std::int32_t toolSignature, TLantrovexList listKind,
                                 TGrid_alternatives gridAlternative)
    : TLXBaseLemmaMatchCapableList(holder, std::move(entryClass), gridAlternative, listKind,
                                   toolSignature)
{
}

TLXYoungerSister::TLXYoungerSister(TLXBaseHolder *holder, TLXEldestSister *elderSister,
                                   TLXEntryClass entryClass, std::int32_t toolSignature,
                                   TLantrovexList listKind, TGrid_alternatives gridAlternative)
    : TLXBaseLemmaMatchCapableList(holder, std::move(entryClass), gridAlternative, listKind,
                                   toolSignature),
      fElderSister(elderSister), fHasElderSister(elderSister != nullptr)
{
}

TLXFileFormat TLXYoungerSister::GetTextFormat() const
{
    if (!fHasElderSister) {
        ReportAssertionFailure(QString(), "work_base", 1511);
        return lxformat::NotKnown;
    }
    return fElderSister->GetTextFormat();
}

int TLXYoungerSister_W_Overall::OverallCount(TGrid_alternatives alt) const
{
    return Count() > 1 ? 1 : TLXYoungerSister::OverallCount(alt);
}

int TLXYoungerSister_W_Overall::Converted_Freq_Overall(int frequency, TGrid_alternatives alt) const
{
    return std::max(0, frequency - OverallCount(alt));
}

int ZipMemberCount(const QString &fileName)
{
    lx::zip::ZipArchive archive;
    const bool opened = archive.open(fileName);
    MyYieldProcess();
    if (!opened)
        return 0;
    const qint64 n = archive.entryCount();
    return n > 0 ? int(std::min<qint64>(n, std::numeric_limits<int>::max())) : 0;
}

void ReportAssertionFailure(const QString &message, const char *unit, int line)
{
    const QString text = QStringLiteral("Assertion failure%1 (%2, line %3)")
                             .arg(message.isEmpty() ? QString() : QStringLiteral(": ") + message,
                                  QString::fromLatin1(unit), QString::number(line));
    AddToLogFile(text);
    lx::ErrorMessage(nullptr, text);
}

// ---------------------------------------------------------------------------------------------
// User columns and cell display.

namespace {

// Recursive descent over a user column's formula. Any fault leaves ok false.
class FormulaParser
{
public:
    FormulaParser(QStringView text, std::function<double(int column, bool &ok)> column)
        : m_text(text), m_column(std::move(column))
    {
    }

    double parse(bool &ok)
    {
        m_ok = true;
        const double v = expression();
        skipSpaces();
        ok = m_ok && m_pos == m_text.size() && std::isfinite(v);
        return v;
    }

private:
    void skipSpaces()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    bool take(char16_t c)
    {
        skipSpaces();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    double expression()
    {
        double v = term();
        while (m_ok) {
            if (take(u'+'))
                v += term();
            else if (take(u'-'))
                v -= term();
            else
                break;
        }
        return v;
    }
    double term()
    {
        double v = factor();
        while (m_ok) {
            if (take(u'*')) {
                v *= factor();
            } else if (take(u'/')) {
                const double d = factor();
                if (d == 0)
                    m_ok = false;
                else
                    v /= d;
            } else {
                break;
            }
        }
        return v;
    }
    double factor()
    {
        if (++m_depth > 64) {
            m_ok = false;
            return 0;
        }
        double v = 0;
        skipSpaces();
        if (take(u'-')) {
            v = -factor();
        } else if (take(u'+')) {
            v = factor();
        } else if (take(u'(')) {
            v = expression();
            if (!take(u')'))
                m_ok = false;
        } else if (m_pos < m_text.size() && (m_text[m_pos] == u'C' || m_text[m_pos] == u'c')) {
            ++m_pos;
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos].isDigit() && m_pos - start < 6)
                ++m_pos;
            bool ok = m_pos > start;
            const int column = ok ? m_text.mid(start, m_pos - start).toInt(&ok) : 0;
            if (ok)
                v = m_column(column, ok);
            m_ok = m_ok && ok;
        } else {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.'))
                ++m_pos;
            bool ok = m_pos > start;
            if (ok)
                v = m_text.mid(start, m_pos - start).toDouble(&ok);
            m_ok = m_ok && ok;
        }
        --m_depth;
        return v;
    }

    QStringView m_text;
    std::function<double(int, bool &)> m_column;
    qsizetype m_pos = 0;
    int m_depth = 0;
    bool m_ok = true;
};

// Nesting of user columns that refer to user columns; deeper means a column refers back to
// itself.
constexpr int kMaxParseDepth = 8;

bool isTagAffix(const QString &affix)
{
    const QString t = affix.trimmed();
    return t.size() >= 2 && t.front() == u'<' && t.back() == u'>';
}

} // namespace

int TLXBaseLemmaMatchCapableList::StandardNOfHeaders() const
{
    // Asked for every cell of a user column: the count is kept for the list kind.
    if (m_standardHeaders.first != ListType())
        m_standardHeaders = {ListType(), OfficialStandardNOfHeaders(ListType())};
    return m_standardHeaders.second;
}

TNumberDisplayAndSinglesRec TLXBaseLemmaMatchCapableList::GetParsedValue(int addedColumn,
                                                                         int row) const
{
    return ParsedValueOf(addedColumn, [&](int column) { return NumericalData(column, row).value; });
}

TNumberDisplayAndSinglesRec
TLXBaseLemmaMatchCapableList::ParsedValueOf(int addedColumn,
                                            const std::function<float(int column)> &valueOf) const
{
    TNumberDisplayAndSinglesRec r;
    r.value = lxcell::NotApplicable;
    const int column = StandardNOfHeaders() + addedColumn;
    if (addedColumn < 0 || column >= GridHeadings().Count() || m_parseDepth >= kMaxParseDepth)
        return r;
    const QString text = GridHeadings().GetDatum(column).text;
    const qsizetype eq = text.lastIndexOf(u'=');
    const QStringView formula = eq >= 0 ? QStringView(text).mid(eq + 1) : QStringView(text);
    ++m_parseDepth;
    FormulaParser parser(formula, [&](int c, bool &ok) {
        if (c == column || c >= GridHeadings().Count()) {
            ok = false;
            return 0.0;
        }
        const float v = valueOf(c);
        ok = v != lxcell::NotApplicable;
        return double(v);
    });
    bool ok = false;
    const double v = parser.parse(ok);
    --m_parseDepth;
    if (ok && std::abs(v) <= double(std::numeric_limits<float>::max())) {
        r.value = float(v);
        r.display_kind = lxcell::Decimal;
    }
    return r;
}

QString FormatDrawGridDataRecPrefixEtcForTagTreatment(const QString &prefix, const QString &word,
                                                      const QString &suffix, std::uint8_t treatment)
{
    const bool prefixTag = isTagAffix(prefix);
    const bool suffixTag = isTagAffix(suffix);
    const QString plainPrefix = prefixTag ? QString() : prefix;
    const QString plainSuffix = suffixTag ? QString() : suffix;
    const QString tags = (prefixTag ? prefix : QString()) + (suffixTag ? suffix : QString());
    switch (treatment) {
    case 1:
        return tags + plainPrefix + word + plainSuffix;
    case 2:
        return plainPrefix + word + plainSuffix + tags;
    case 3:
        return tags.isEmpty() ? plainPrefix + word + plainSuffix : tags;
    default:
        return plainPrefix + word + plainSuffix;
    }
}

void CheckForDontShowConstAndDecimals(TGrid_data_rec &rec, const TGrid_head32 &heading)
{
    rec.no_value = rec.value == double(lxcell::NotApplicable) || !std::isfinite(rec.value);
    rec.decimals = rec.display_kind == lxcell::Integer ? 0 : heading.decimals;
}

void ColourPercentageCell(TGrid_data_rec &rec)
{
    if (rec.display_kind != lxcell::Percent || rec.no_value || !GetShouldColourPercentages())
        return;
    const double rounded = std::round(std::clamp(rec.value, -1.0, 101.0));
    const QColor c = GetAPercentageColour(int(rounded));
    rec.colour = ColourAsBGR(c);
}

#include "model/work_base.h"

#include "model/model_hooks.h"
#include "platform/runtime/dialogs.h"
#include "platform/runtime/globals.h"
#include "platform/runtime/logging.h"
#include "platform/runtime/streams.h"

#include <QFile>

#include <limits>
#include <new>
#include <zip.h>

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
    ReportProgressPercent(0);
    if (column >= 0)
        current_sort_column = column;
    TListSortBlock &block = SortBlock();
    block.whole_list_ascending =
        (block.main_sort_by_word && from <= 0 && to >= Count() - 1 && GetSortAscending(0)) ? 1 : 0;
    SortThem(from, to);
    FinishSort(column);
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
    if (!QFile::exists(fileName))
        return 0;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error);
    MyYieldProcess();
    if (!archive)
        return 0;
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    zip_discard(archive);
    return n > 0 ? int(std::min<zip_int64_t>(n, std::numeric_limits<int>::max())) : 0;
}

void ReportAssertionFailure(const QString &message, const char *unit, int line)
{
    const QString text = QStringLiteral("Assertion failure%1 (%2, line %3)")
                             .arg(message.isEmpty() ? QString() : QStringLiteral(": ") + message,
                                  QString::fromLatin1(unit), QString::number(line));
    AddToLogFile(text);
    lx::ErrorMessage(nullptr, text);
}

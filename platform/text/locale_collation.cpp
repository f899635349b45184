/*
 * Orders strings for a Windows locale identifier, with ICU applying the locale's rules. Configure
 * opens a collator and sets its strength; Compare and AppendSortKey then only read that state, so
 * a list sorted under one configuration has to be searched under the same one. While no collator
 * is open, Compare falls back to Compare2Strings and AppendSortKey returns false.
 */
#include "platform/text/locale_collation.h"

#include <QByteArray>

#include <array>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

int Compare2Strings(const QString &a, const QString &b)
{
    // Case decides only between strings that are otherwise equal: a against B gives -1 here, while
    // Ab against ab gives 0 here and -1 from the second comparison.
    const int ci = a.compare(b, Qt::CaseInsensitive);
    if (ci != 0)
        return ci < 0 ? -1 : 1;
    const int cs = a.compare(b, Qt::CaseSensitive);
    return cs < 0 ? -1 : (cs > 0 ? 1 : 0);
}

struct TLocaleCollator::Impl
{
    UCollator *collator = nullptr;
    std::int32_t lcid = -1;
    bool ignoreCase = false;

    ~Impl()
    {
        if (collator)
            ucol_close(collator);
    }
};

TLocaleCollator::TLocaleCollator() : d(std::make_unique<Impl>()) {}

// Defined where Impl is complete, which unique_ptr needs to delete it.
TLocaleCollator::~TLocaleCollator() = default;

QByteArray TLocaleCollator::LocaleNameOfLCID(std::int32_t lcid)
{
    if (lcid <= 0)
        return {};
    char name[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n =
        uloc_getLocaleForLCID(std::uint32_t(lcid), name, int32_t(sizeof name) - 1, &status);
    if (U_FAILURE(status) || n <= 0)
        return {};
    return QByteArray(name, n);
}

void TLocaleCollator::Configure(std::int32_t lcid, bool ignoreCase)
{
    if (d->collator && d->lcid == lcid && d->ignoreCase == ignoreCase)
        return;
    if (!d->collator || d->lcid != lcid) {
        if (d->collator)
            ucol_close(d->collator);
        d->collator = nullptr;
        UErrorCode status = U_ZERO_ERROR;
        d->collator = ucol_open(LocaleNameOfLCID(lcid).constData(), &status);
        if (U_FAILURE(status)) {
            if (d->collator)
                ucol_close(d->collator);
            status = U_ZERO_ERROR;
            // ICU calls return at once when status already holds a failure, so it is reset before
            // the second attempt.
            d->collator = ucol_open("", &status);
            if (U_FAILURE(status)) {
                if (d->collator)
                    ucol_close(d->collator);
                d->collator = nullptr;
            }
        }
    }
    d->lcid = lcid;
    d->ignoreCase = ignoreCase;
    // Secondary strength still tells accents apart but not case; tertiary tells both.
    if (d->collator)
        ucol_setStrength(d->collator, ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
}

int TLocaleCollator::Compare(QStringView a, QStringView b) const
{
    if (!d->collator) {
        // Without ICU data the runtime's plain order stands in.
        return Compare2Strings(a.toString(), b.toString());
    }
    const UCollationResult r =
        ucol_strcoll(d->collator, a.utf16(), int32_t(a.size()), b.utf16(), int32_t(b.size()));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

bool TLocaleCollator::AppendSortKey(QStringView s, std::vector<std::uint8_t> &keys) const
{
    if (!d->collator)
        return false;
    // Most keys fit the scratch buffer, so the list of keys grows only by what each one takes.
    std::array<std::uint8_t, 256> scratch;
    const auto *text = reinterpret_cast<const UChar *>(s.utf16());
    int32_t needed = ucol_getSortKey(d->collator, text, int32_t(s.size()), scratch.data(),
                                     int32_t(scratch.size()));
    if (needed <= 0)
        return false;
    if (needed <= int32_t(scratch.size())) {
        keys.insert(keys.end(), scratch.begin(), scratch.begin() + needed);
        return true;
    }
    // The key did not fit, but ICU has returned its full length: with 1000 bytes in keys and a key
    // of 300, the second call writes at offset 1000 of 1300. A failure cuts keys back to 1000.
    const size_t at = keys.size();
    keys.resize(at + size_t(needed));
    needed = ucol_getSortKey(d->collator, text, int32_t(s.size()), keys.data() + at, needed);
    if (needed <= 0 || at + size_t(needed) > keys.size()) {
        keys.resize(at);
        return false;
    }
    keys.resize(at + size_t(needed));
    return true;
}

#include "runtime/conc_spans.h"

#include "platform/resources/resources.h"
#include "platform/system/globals.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

TConcordance_span SortSpanFromSort(TConcordance_sort_system system)
{
    if (system <= 10)
        return TConcordance_span(lxspan::L5 + system);
    return lxspan::Centre;
}

TConcordance_span MinSpan(const TCollocHorizons &h)
{
    return TConcordance_span(std::clamp(lxspan::Centre - h.left, 0, int(lxspan::Centre)));
}

TConcordance_span MaxSpan(const TCollocHorizons &h)
{
    return TConcordance_span(
        std::clamp(lxspan::Centre + h.right, int(lxspan::Centre), int(lxspan::FurthestRight)));
}

TConcordance_span CollocSpan(const TCollocHorizons &h, bool right)
{
    return right ? MaxSpan(h) : MinSpan(h);
}

bool KindSelected(int kind, std::uint8_t a, std::uint8_t b)
{
    switch (kind) {
    case 0:
    case 1024:
        return (a & 1) != 0;
    case 2062:
    case 2063:
        return (a & 2) != 0;
    case 2064:
    case 2065:
        return (a & 4) != 0;
    case 2066:
    case 2067:
        return (a & 8) != 0;
    case 2068:
    case 2069:
        return (a & 16) != 0;
    default:
        return (b & 1) != 0;
    }
}

const void *AdvanceTextPointer(const void *p, bool wide, int n)
{
    // Zero in either width: a wide reader and a byte reader both see an empty text.
    static const char16_t kEmptyText[1] = {0};
    if (!p)
        return kEmptyText;
    return static_cast<const char *>(p) + (wide ? 2 * std::ptrdiff_t(n) : std::ptrdiff_t(n));
}

namespace {
int byCountDesc(const std::int32_t *a, const std::int32_t *b, int index)
{
    thread_local ThrottledYield yield;
    yield();
    const std::int32_t x = a[index];
    const std::int32_t y = b[index];
    return x > y ? -1 : (x < y ? 1 : 0);
}

template <typename C> int compareTexts(const C *a, const C *b)
{
    static constexpr C empty[1] = {0};
    if (!a)
        a = empty;
    if (!b)
        b = empty;
    using U = std::make_unsigned_t<C>;
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    const U x = U(*a);
    const U y = U(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}
} // namespace

int CompareBySecondDesc(const std::int32_t *a, const std::int32_t *b)
{
    return byCountDesc(a, b, 1);
}

int CompareByThirdDesc(const std::int32_t *a, const std::int32_t *b)
{
    return byCountDesc(a, b, 2);
}

int ComparePCharW(const char16_t *const *a, const char16_t *const *b)
{
    return compareTexts(*a, *b);
}

int ComparePCharA(const char *const *a, const char *const *b)
{
    return compareTexts(*a, *b);
}

QString CaseSensitivityToStr(std::uint8_t caseSensitivity)
{
    return caseSensitivity != 0 ? QStringLiteral("case-sensitive")
                                : QStringLiteral("not case-sensitive");
}

// Where collocates stop, by the boundary level a word must stay below: none, punctuation, then
// the structure marks (sentences, paragraphs, headings, sections).
QString CollocateStopAtStr(Tcollocates_stop_at stopAt)
{
    static constexpr const char16_t *names[] = {u"_LXNone",      u"_LXPunctuation",
                                                u"_LXSentences", u"_LXParagraphs",
                                                u"_LXHeadings",  u"_LXSections"};
    const QString level =
        stopAt < std::size(names) ? lx::Res(names[stopAt]) : QString::number(stopAt);
    return lx::FormatRes(u"_LXStopAt", {level});
}

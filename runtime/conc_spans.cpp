#include "runtime/conc_spans.h"

#include <algorithm>
#include <cstddef>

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

QString CaseSensitivityToStr(std::uint8_t caseSensitivity)
{
    return caseSensitivity != 0 ? QStringLiteral("case-sensitive")
                                : QStringLiteral("not case-sensitive");
}

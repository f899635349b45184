/*
 * Keeps one maker function per list kind and builds a fresh heading list from it on each request,
 * so changing a list's headings leaves the registered ones alone.
 */
#include "runtime/lists/headingsu.h"

#include <QHash>

namespace {
QHash<int, std::function<QList<TGrid_head32>(std::uint8_t)>> &registry()
{
    // Built on first use, so units that register during start-up find a live table whatever their
    // order of initialisation.
    static QHash<int, std::function<QList<TGrid_head32>(std::uint8_t)>> table;
    return table;
}
} // namespace

// The whole object is assigned, so fixed_layout and output_case_flag go back to false along with
// the headings.
void TGridHeaderList::LoadStandardSet(TLantrovexList kind, std::uint8_t timelineChoice)
{
    *this = CopyOfBaseHeadings(kind, timelineChoice);
}

TGrid_head32 TGridHeaderList::GetDatum(int i) const
{
    return i >= 0 && i < Count() ? m_headings.at(i) : TGrid_head32{};
}

const TGrid_head32 &TGridHeaderList::DatumRef(int i) const
{
    // Static, so that the reference stays valid after the call.
    static const TGrid_head32 none;
    return i >= 0 && i < Count() ? m_headings.at(i) : none;
}

TGridHeaderList CopyOfBaseHeadings(TLantrovexList kind, std::uint8_t timelineChoice)
{
    TGridHeaderList out;
    out.SetListType(kind);
    const auto make = registry().value(kind);
    if (make) {
        for (const TGrid_head32 &h : make(timelineChoice))
            out.Add(h);
    } else {
        TGrid_head32 n;
        n.text = QStringLiteral("N");
        out.Add(n);
    }
    return out;
}

int OfficialStandardNOfHeaders(TLantrovexList kind)
{
    return CopyOfBaseHeadings(kind).Count();
}

void RegisterBaseHeadings(TLantrovexList kind,
                          std::function<QList<TGrid_head32>(std::uint8_t timelineChoice)> make)
{
    registry().insert(kind, std::move(make));
}

#pragma once

// Column headings of a list kind, and the record of one grid cell.

#include "runtime/julian_date_routines.h"
#include "runtime/signatures.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// One column heading.
struct TGrid_head32
{
    std::uint8_t kind_code = 0;
    std::uint8_t decimals = 0;
    std::uint32_t text_colour = 0;
    std::uint32_t background_colour = 0xFFFFFF;
    QString text;
    bool visible = true;
    std::int32_t pixel_size = 64;
    std::uint8_t output_case = 0;
};

// A heading with its text, kind, width in pixels and decimals, the rest as defaults.
inline TGrid_head32 GridHeading(const QString &text, std::uint8_t kind, std::int32_t pixels = 64,
                                std::uint8_t decimals = 0)
{
    TGrid_head32 h;
    h.text = text;
    h.kind_code = kind;
    h.pixel_size = pixels;
    h.decimals = decimals;
    return h;
}

// The column headings of one list.
class TGridHeaderList
{
public:
    TLantrovexList ListType() const { return m_listType; }
    void SetListType(TLantrovexList kind) { m_listType = kind; }
    // Replaces the headings by the base headings of the kind.
    void LoadStandardSet(TLantrovexList kind, std::uint8_t timelineChoice = 0);
    int Count() const { return static_cast<int>(m_headings.size()); }
    // Heading i; an empty heading outside 0..Count-1.
    TGrid_head32 GetDatum(int i) const;
    TGrid_head32 *At(int i) { return i >= 0 && i < Count() ? &m_headings[i] : nullptr; }
    void Add(const TGrid_head32 &h) { m_headings.append(h); }
    void Clear() { m_headings.clear(); }

    // Set when the headings keep their own layout (widths and visibility are not reset).
    bool fixed_layout = false;
    // Set when exported headings are written in their output case.
    bool output_case_flag = false;

    // Heading i without a copy; an empty heading outside 0..Count-1.
    const TGrid_head32 &DatumRef(int i) const;

private:
    TLantrovexList m_listType = lxlist::NoList;
    QList<TGrid_head32> m_headings;
};

// The runtime's base headings of a list kind; kinds that registered none get one column "N".
TGridHeaderList CopyOfBaseHeadings(TLantrovexList kind, std::uint8_t timelineChoice = 0);
// The standard number of columns of a list kind: the count of its base headings. Columns
// from this number up are the list's added (user) columns.
int OfficialStandardNOfHeaders(TLantrovexList kind);
// Registers the base headings of a kind (at unit initialisation).
void RegisterBaseHeadings(TLantrovexList kind,
                          std::function<QList<TGrid_head32>(std::uint8_t timelineChoice)> make);

// What a plot cell draws: each datum's position and context, the words its ruler spans, the
// ruler's divisions and chosen segments, and whether its sort values are percentages.
struct TGridPlotCell
{
    QList<std::pair<std::int32_t, QString>> positions;
    std::int32_t words = 0;
    std::int32_t divisions = 0;
    std::array<std::int32_t, 5> segments{};
    bool percent = false;
    std::int32_t words_in_largest_file = 0;
    std::int32_t words_in_all_relevant_files = 0;
};

// What a timeline cell gives its exports: the row's word and its periods' hits and running
// words.
struct TGridTimelineCell
{
    QString word;
    std::vector<THitAndWordCountRec> periods;
};

// The content of one grid cell as a list gives it.
struct TGrid_data_rec
{
    std::int32_t column = 0;
    std::int32_t row = 0;
    QString text;
    double value = 0;
    std::uint8_t display_kind = 0;
    bool is_main_word_column = false;
    double julian_date = 0;
    std::int32_t file_status = 0;
    // How a number is shown: its decimals, or nothing at all (a cell without a value).
    std::uint8_t decimals = 0;
    bool no_value = false;
    // The colour of the cell's text (0x00BBGGRR), or -1 for the grid's own.
    std::int64_t colour = -1;
    // 0 a text or number cell, 2 a plot cell; the plot's data, and whether the row is a plot
    // list's overall row.
    std::uint8_t data_kind = 0;
    TGridPlotCell plot;
    bool is_overall_row = false;
    // What the exports read: whether the cell shows a number, its column's data type (6 a
    // concordance line), whether its column is exported and is hidden in the grid, its heading
    // and data column, the angle-bracket flags of text exports, and for a concordance line the
    // hit's start (from 1) and length and where its left context starts (from 1; 0: whole).
    bool numeric = false;
    std::uint8_t data_type = 0;
    bool exported = true;
    bool hidden = false;
    QString heading;
    std::int32_t data_column = 0;
    bool angle_brackets = false;
    bool angle_brackets_in_text = false;
    std::int32_t search_word_position = 0;
    std::int32_t search_word_length = 0;
    std::int32_t left_context_start = 0;
    // The cell belongs to a lemma: a word cell whose word stands for its lemma's forms, or a
    // number cell that shows the totals of a head word and the forms joined to it.
    bool lemma_mark = false;
    // A timeline cell (data kind 4): its word and periods.
    TGridTimelineCell timeline;
};

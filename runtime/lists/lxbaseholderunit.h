#pragma once

// The runtime's base of every result holder: the locale its lists follow, its store of lemma,
// match, stop and relation lists, its export settings and the flag the concordance list sets
// when it changes tag colours.

#include "runtime/lists/lem_match_stop_rel_lists.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <utility>

struct TLXExportSettings
{
    bool export_all_columns = true;
    QList<std::int32_t> columns_to_export;
    bool conc_lines_in_sections = false;
    std::uint8_t first_section = 0;
    std::uint8_t last_section = 0;
    bool include_hidden_fields = false;
    std::int32_t title_column_span = 1;
    QString extra_caption;
    // Set once a workbook export wrote the second worksheet's plot or timeline headings.
    bool plot_sheet_started = false;
    bool timeline_sheet_started = false;
};

class TLXBaseHolder
{
public:
    TLXBaseHolder() = default;
    virtual ~TLXBaseHolder() = default;
    TLXBaseHolder(const TLXBaseHolder &) = delete;
    TLXBaseHolder &operator=(const TLXBaseHolder &) = delete;

    // The locale (Windows locale identifier) that the holder's lists follow.
    std::int32_t GetLCID() const { return m_lcid; }
    virtual void SetLCID(std::int32_t lcid) { m_lcid = lcid; }

    // The first and last context span used when concordance lines are exported in sections.
    virtual std::pair<std::uint8_t, std::uint8_t> CurrentContextSpans() const { return {0, 0}; }
    // Brings the export settings up to date before an export.
    virtual void CheckExportSettings() {}

    // The holder's lemma, match, stop and relation lists.
    TLemMatchStopRelHolder &LemMatchStopRelLists() { return m_lists; }
    const TLemMatchStopRelHolder &LemMatchStopRelLists() const { return m_lists; }
    // Whether list option (0 lemma, 1 match, 2 stop, 3 relation) is in use for the current tool
    // in the settings library and holds words; nothing is loaded here.
    bool Using_List(int option) const;
    // Whether the word (case kept) is in the stop list.
    bool InStoplist(const QString &str) const;

    TLXExportSettings export_settings;
    // Set by the concordance list when it changes tag colours; a tag-settings change clears it.
    std::uint8_t tag_colours_changed = 0;
    // Set by the buffer processor when the holder's texts are handled as UTF-16.
    std::uint8_t texts_in_unicode = 0;

private:
    std::int32_t m_lcid = 0;
    TLemMatchStopRelHolder m_lists;
};

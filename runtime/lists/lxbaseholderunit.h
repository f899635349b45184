#pragma once

// The runtime's base of every result holder: the locale its lists follow, its export settings
// and the flag the concordance list sets when it changes tag colours.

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

    TLXExportSettings export_settings;
    // Set by the concordance list when it changes tag colours; a tag-settings change clears it.
    std::uint8_t tag_colours_changed = 0;
    // Set by the buffer processor when the holder's texts are handled as UTF-16.
    std::uint8_t texts_in_unicode = 0;

private:
    std::int32_t m_lcid = 0;
};

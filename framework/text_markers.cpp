// The text tag handler's work on text rather than tags: text markers, sentence ends, the
// selection of parts of a text, and blanking or removing characters by kind.

#include "framework/tag_handling_general.h"
#include "platform/runtime/search/search_syntax.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/text/fixed_field_text.h"

void TTextTagHandler::ClearArrayOfTagsPresent()
{
    if (ArrayOfTextMarkersFoundPtr)
        std::fill_n(ArrayOfTextMarkersFoundPtr, 8, 0);
}

void TTextTagHandler::ClearBeforeMulti_fileProcessing()
{
    fparts_of_text_counts = TPartsOfTextFileCountsRec{};
}

void TTextTagHandler::ClearTextSelectingWithin()
{
    HandlingOnlyPartsOfText = false;
}

void TTextTagHandler::LoadCurrentTextMarkers()
{
    ClearTextSelectingWithin();
    TTextsett_rec32 settings{};
    GetTextSettings(&settings);
    fUnwantedTags = settings.ignore_tags;
    for (int k = 0; k < 8; ++k) {
        TextMarkerTagrec &m = ArrayOfTextMarkers[k];
        m = TextMarkerTagrec{};
        const TTextSegmentMarker204 &src = settings.segment_markers[k];
        m.auto_process = src.auto_process != 0;
        const QString text = lx::fixedFieldText(src.text);
        if (text.isEmpty())
            continue;
        m.tag = TagWildcardConverted(text);
        if (text == u"auto")
            m.auto_process = true;
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < m.tag.size(); ++i)
            if (lxsearch::IsTagWildcardCode(m.tag[i].unicode())) {
                if (first < 0)
                    first = i;
                last = i;
            }
        if (first < 0) {
            m.tag_comparison_length = static_cast<std::int32_t>(m.tag.size());
            continue;
        }
        // Positions counted from 1: the literal part is the text before the first wildcard.
        m.tag_wildcard_pos = static_cast<std::int32_t>(first + 1);
        m.tag_comparison_length = static_cast<std::int32_t>(first);
        m.tag_wildcards = m.tag.mid(first, last - first + 1);
        m.tag_end = m.tag.mid(last + 1);
    }
}

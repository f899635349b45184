// A study word list and a reference word list of different text formats: the 8-bit one is
// turned into UTF-16 so that their words can be looked up in each other.

#include "lexis/salienta_holder.h"
#include "lexis/vocabler_base.h"
#include "platform/settings_library/pivotlib.h"

namespace {

void sfCountFormat(std::array<std::int32_t, lxformat::count> &counts, TLXFileFormat format)
{
    if (format < counts.size())
        ++counts[format];
}

void sfSortAlphabetically(TLXVocabler &list)
{
    list.SetSortAlphAscending();
    list.DoASort(-1, 0, list.Count() - 1);
}

// A list's text format as its words are held: a list read from a file keeps the format it was
// made with, while its string kind says whether its words came in 8-bit.
TLXFileFormat sfHeldFormat(const TLXVocabler &list)
{
    if (list.StringKind() == 4)
        return lxformat::Unicode;
    return list.TextFormatByte() == lxformat::Unicode ? lxformat::NotKnown : list.TextFormatByte();
}

} // namespace

bool SLMatchTextFormats(T_WholeSalientaHolder &run, TSalientaList &SLs, TLXVocabler &study,
                        TLXVocabler &reference)
{
    const TLXFileFormat studyFormat = sfHeldFormat(study);
    const TLXFileFormat referenceFormat = sfHeldFormat(reference);
    if (studyFormat != referenceFormat) {
        ++run.counters.format_mismatches;
        sfCountFormat(run.counters.study_formats, studyFormat);
        sfCountFormat(run.counters.reference_formats, referenceFormat);
    }
    // An 8-bit list holds each byte as one character; the code page gives its letter. The
    // key-word list keeps its words in UTF-16, so every 8-bit list is converted: two 8-bit
    // lists too, whose bytes would otherwise become the key words' characters.
    bool converted = false;
    for (TLXVocabler *list : {&study, &reference}) {
        if (sfHeldFormat(*list) == lxformat::Unicode)
            continue;
        list->ConvertEntriesToUnicode(GetSystemAnsiCodePage());
        list->SetTextFormat(lxformat::Unicode);
        if (list == run.ReferenceList())
            run.ForgetReferenceFinder();
        converted = true;
    }
    if (!converted)
        return false;
    SLs.SetUnicode(true);
    SLs.SetTextFormat(lxformat::Unicode);
    // A code page's order is not UTF-16's: both lists are looked up by halves.
    sfSortAlphabetically(study);
    sfSortAlphabetically(reference);
    return true;
}

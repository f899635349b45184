/*
 * Keeps one process-wide set of word-list settings in memory, built with its defaults on first
 * use. Setters overwrite a whole record or flag and getters hand back copies, so a caller changes
 * one field by reading the record, editing it and storing it again.
 */
#include "lexis/vocabler_settings.h"

#include <cstring>
#include <limits>

namespace {

struct VocablerSettingsState
{
    TVocabler_settings_rec words{};
    TVocablerIndexSettings index{};
    bool words_per_million = false;
    bool head_word_freq_only = false;

    VocablerSettingsState()
    {
        words.sttr_basis = 1000;
        words.min_texts = 1;
        words.max_freq = std::numeric_limits<std::int32_t>::max();
        words.min_freq = 1;
        words.min_word_length = 1;
        words.max_word_length = 50;
    }
};

VocablerSettingsState &state()
{
    static VocablerSettingsState s;
    return s;
}

} // namespace

void GetVocablerSettings(TVocabler_settings_rec *rec)
{
    // A null target is ignored; the caller gets no sign that nothing was copied.
    if (rec)
        *rec = state().words;
}

void SetVocablerSettings(const TVocabler_settings_rec &rec)
{
    state().words = rec;
}

void GetVocablerIndexSettings(TVocablerIndexSettings *rec)
{
    if (rec)
        std::memcpy(rec, &state().index, sizeof *rec);
}

void SetVocablerIndexSettings(const TVocablerIndexSettings &rec)
{
    std::memcpy(&state().index, &rec, sizeof rec);
}

bool GetDisplayWordsPerMillion()
{
    return state().words_per_million;
}

void SetDisplayWordsPerMillion(bool on)
{
    state().words_per_million = on;
}

bool GetLemmaHeadWordFreqOnly()
{
    return state().head_word_freq_only;
}

void SetLemmaHeadWordFreqOnly(bool on)
{
    state().head_word_freq_only = on;
}

bool GetLemmaOmitHeadWordInVocabler()
{
    return false;
}

void ResetVocablerSettings()
{
    // Assigning a freshly built object also zeroes the index bytes and clears both flags.
    state() = VocablerSettingsState();
}

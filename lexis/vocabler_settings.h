#pragma once

// Settings of the word-list tool that the settings library does not keep yet, with their
// records. Each getter answers the value last set in this process, or the default.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The word-list tool's settings (24 bytes). Bytes without a name are carried unchanged.
struct TVocabler_settings_rec
{
    std::int16_t sttr_basis; // running words in one chunk of the standardised type/token ratio
    std::int16_t min_texts;  // a word must occur in at least this many texts
    std::uint8_t reserved4[12];
    std::int32_t max_freq;        // largest frequency of a word
    std::uint8_t case_sensitive;  // words keep their case; 0: text is capitalised first
    std::uint8_t min_freq;        // smallest frequency of a word
    std::uint8_t min_word_length; // in characters
    std::uint8_t max_word_length; // in characters
};

// The word-list index settings (3,352 bytes); the word list reads its 40-byte cluster block.
struct TVocablerIndexSettings
{
    std::uint8_t bytes[3352];
};
#pragma pack(pop)
static_assert(sizeof(TVocabler_settings_rec) == 24);
static_assert(offsetof(TVocabler_settings_rec, min_texts) == 2);
static_assert(offsetof(TVocabler_settings_rec, max_freq) == 16);
static_assert(offsetof(TVocabler_settings_rec, case_sensitive) == 20);
static_assert(offsetof(TVocabler_settings_rec, min_freq) == 21);
static_assert(offsetof(TVocabler_settings_rec, min_word_length) == 22);
static_assert(offsetof(TVocabler_settings_rec, max_word_length) == 23);
static_assert(sizeof(TVocablerIndexSettings) == 3352);

namespace lxindexsett {
// The cluster block and, inside it, the two cluster sizes (32-bit).
inline constexpr int ClusterBlock = 3244;
inline constexpr int ClusterBlockSize = 40;
inline constexpr int ClusterSizeFrom = 3244;
inline constexpr int ClusterSizeTo = 3260;
// Bytes of the cluster block: leave clusters without "*" / with "*" out of a saved list.
inline constexpr int OmitPlainClusters = 26;
inline constexpr int OmitStarredClusters = 27;
} // namespace lxindexsett

// Defaults: basis 1,000, at least 1 text, frequencies 1 to 2,147,483,647, not case-sensitive,
// word lengths 1 to 50.
void GetVocablerSettings(TVocabler_settings_rec *rec);
void SetVocablerSettings(const TVocabler_settings_rec &rec);
void GetVocablerIndexSettings(TVocablerIndexSettings *rec);
void SetVocablerIndexSettings(const TVocablerIndexSettings &rec);
// Frequencies are shown per million words instead of as percentages (default false).
bool GetDisplayWordsPerMillion();
void SetDisplayWordsPerMillion(bool on);
// A lemma shows its head word's own frequency only (default false).
bool GetLemmaHeadWordFreqOnly();
void SetLemmaHeadWordFreqOnly(bool on);
// A lemma's forms are shown without the head word (default false).
bool GetLemmaOmitHeadWordInVocabler();
// Restores every default (tests).
void ResetVocablerSettings();

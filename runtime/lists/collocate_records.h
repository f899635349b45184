#pragma once

// The collocate record of a concordance's collocate list, its fixed 272-byte image, and the
// key comparison of collocate candidates (word, then prefix or tag, then suffix).

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

namespace lxcolloc {
// Size of the record image and the byte ranges a saved entry keeps of it.
inline constexpr int RecordBytes = 272;
inline constexpr int HeadBytes = 28;   // bytes 0 to 27
inline constexpr int LemmaOffset = 48; // bytes 48 to 67
inline constexpr int LemmaBytes = 20;
inline constexpr int TailOffset = 72; // bytes 72 to 271
inline constexpr int TailBytes = 200;
inline constexpr int MeasuresOffset = 80; // 11 float32
inline constexpr int MeasureCount = 11;
// sw_index of an item marking the hit itself, and of a collocate of merged search words.
inline constexpr std::int32_t HitItself = -99;
inline constexpr std::int32_t MergedSearchWords = -2;
// The widest span of positions a collocate can have: sort positions 0 to 101.
inline constexpr std::int32_t MaxPositions = 102;
// The measures of a row whose joint frequency is 0 or below.
inline constexpr float NoJointFrequency = -999998.0f;
} // namespace lxcolloc

// One collocate: its counts by position and in total, the texts it occurs in, the search word
// it was counted for, its lemma totals and its eleven association measures.
struct TCollocateEntryRec32
{
    float legacy_value = 0;
    std::int32_t max_position_count = 0;
    std::int32_t total = 0;
    std::int32_t left_count = 0;
    std::int32_t right_count = 0;
    std::int32_t text_count = 0;
    std::int32_t sw_index = 0;
    std::vector<std::int32_t> position_counts;
    QString word;
    QString prefix;
    QString suffix;
    QString search_word;
    std::int32_t lemma_total = 0;
    std::int32_t lemma_left = 0;
    std::int32_t lemma_right = 0;
    std::int32_t lemma_texts = 0;
    std::int32_t lemma_max_position_count = 0;
    std::vector<std::int32_t> lemma_position_counts;
    bool is_lemmatised = false;
    bool is_current_grid_row = false;
    std::array<float, lxcolloc::MeasureCount> measures{};
};

// The record's 272-byte little-endian image; the places of the texts and arrays are zero.
std::array<std::uint8_t, lxcolloc::RecordBytes> CollocateRecordImage(const TCollocateEntryRec32 &r);
// Takes the numbers of an image into r (texts and arrays untouched).
void CollocateRecordFromImage(const std::uint8_t *image, TCollocateEntryRec32 &r);

// Compares two candidates' keys: word, then prefix (or tag), then suffix, each by UTF-16 code
// unit. Negative, 0 or positive.
int CompareWdPrefixSuffixPchar(QStringView wd1, QStringView prefix1, QStringView suffix1,
                               QStringView wd2, QStringView prefix2, QStringView suffix2);
// The same for 8-bit texts, by unsigned byte.
int CompareWdPrefixSuffixPAnsichar(QByteArrayView wd1, QByteArrayView prefix1,
                                   QByteArrayView suffix1, QByteArrayView wd2,
                                   QByteArrayView prefix2, QByteArrayView suffix2);

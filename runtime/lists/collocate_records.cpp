/*
 * Writes a collocate's numbers to fixed places in a byte image, reads them back, and orders
 * candidates by their texts. The two image functions mirror each other offset by offset, so a
 * field added or moved in one needs the same change in the other. Texts and position counts do not
 * travel in the image and have to be kept by the caller. Both key comparisons share one template,
 * so 16-bit and 8-bit texts follow the same rule.
 */
#include "runtime/lists/collocate_records.h"

#include "runtime/streams.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

void putCollocFloat(std::uint8_t *image, int offset, float v)
{
    qToLittleEndian<float>(v, image + offset);
}

float getCollocFloat(const std::uint8_t *image, int offset)
{
    return qFromLittleEndian<float>(image + offset);
}

// Compares unit by unit with no regard to language or case, and a text that is the start of the
// other comes first ("cat" before "cats").
template <typename View> int compareCollocKeyUnits(const View &a, const View &b)
{
    const auto n = std::min(a.size(), b.size());
    for (decltype(a.size()) i = 0; i < n; ++i) {
        // Plain char may be signed, so byte 0xE9 could be negative and sort before "z". Converted
        // to unsigned it becomes a large number and sorts after it, and the high bytes keep their
        // order among themselves.
        const auto x = static_cast<std::make_unsigned_t<decltype(+a[i])>>(a[i]);
        const auto y = static_cast<std::make_unsigned_t<decltype(+b[i])>>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

std::array<std::uint8_t, lxcolloc::RecordBytes> CollocateRecordImage(const TCollocateEntryRec32 &r)
{
    // Zeroed at the start because bytes 28 to 47, 68 to 71, 74 to 79 and 124 to 271 are not
    // written below; equal numbers therefore give equal images.
    std::array<std::uint8_t, lxcolloc::RecordBytes> image{};
    std::uint8_t *p = image.data();
    putCollocFloat(p, 0, r.legacy_value);
    lx::putInt32(p, 4, r.max_position_count);
    lx::putInt32(p, 8, r.total);
    lx::putInt32(p, 12, r.left_count);
    lx::putInt32(p, 16, r.right_count);
    lx::putInt32(p, 20, r.text_count);
    lx::putInt32(p, 24, r.sw_index);
    lx::putInt32(p, 48, r.lemma_total);
    lx::putInt32(p, 52, r.lemma_left);
    lx::putInt32(p, 56, r.lemma_right);
    lx::putInt32(p, 60, r.lemma_texts);
    lx::putInt32(p, 64, r.lemma_max_position_count);
    p[72] = r.is_lemmatised ? 1 : 0;
    p[73] = r.is_current_grid_row ? 1 : 0;
    // The eleven measures fill bytes 80 to 123.
    for (int k = 0; k < lxcolloc::MeasureCount; ++k)
        putCollocFloat(p, lxcolloc::MeasuresOffset + 4 * k, r.measures[size_t(k)]);
    return image;
}

// Reads up to byte 123, so p must point to at least that much. The vectors and strings in r keep
// what they held, and a record used again must have them reset separately.
void CollocateRecordFromImage(const std::uint8_t *p, TCollocateEntryRec32 &r)
{
    r.legacy_value = getCollocFloat(p, 0);
    r.max_position_count = lx::getInt32(p, 4);
    r.total = lx::getInt32(p, 8);
    r.left_count = lx::getInt32(p, 12);
    r.right_count = lx::getInt32(p, 16);
    r.text_count = lx::getInt32(p, 20);
    r.sw_index = lx::getInt32(p, 24);
    r.lemma_total = lx::getInt32(p, 48);
    r.lemma_left = lx::getInt32(p, 52);
    r.lemma_right = lx::getInt32(p, 56);
    r.lemma_texts = lx::getInt32(p, 60);
    r.lemma_max_position_count = lx::getInt32(p, 64);
    // Any byte other than 0 counts as true, though the writer only stores 0 or 1.
    r.is_lemmatised = p[72] != 0;
    r.is_current_grid_row = p[73] != 0;
    for (int k = 0; k < lxcolloc::MeasureCount; ++k)
        r.measures[size_t(k)] = getCollocFloat(p, lxcolloc::MeasuresOffset + 4 * k);
}

int CompareWdPrefixSuffixPchar(QStringView wd1, QStringView prefix1, QStringView suffix1,
                               QStringView wd2, QStringView prefix2, QStringView suffix2)
{
    const auto units = [](QStringView v) {
        return std::u16string_view(reinterpret_cast<const char16_t *>(v.utf16()), size_t(v.size()));
    };
    // A later key part counts only when the earlier ones are equal, so candidates with the same
    // word stand together whatever their prefix.
    if (int c = compareCollocKeyUnits(units(wd1), units(wd2)))
        return c;
    if (int c = compareCollocKeyUnits(units(prefix1), units(prefix2)))
        return c;
    return compareCollocKeyUnits(units(suffix1), units(suffix2));
}

int CompareWdPrefixSuffixPAnsichar(QByteArrayView wd1, QByteArrayView prefix1,
                                   QByteArrayView suffix1, QByteArrayView wd2,
                                   QByteArrayView prefix2, QByteArrayView suffix2)
{
    if (int c = compareCollocKeyUnits(wd1, wd2))
        return c;
    if (int c = compareCollocKeyUnits(prefix1, prefix2))
        return c;
    return compareCollocKeyUnits(suffix1, suffix2);
}

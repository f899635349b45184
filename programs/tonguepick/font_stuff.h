#pragma once

// The installed fonts by character set, built once when tonguepick starts: 15 buckets, each a
// sorted list of family names with the character set it stands for. Linux fonts carry no
// Windows character set: a bucket takes the families (as Qt names them) that fontconfig's own
// coverage lists for a language of the character set ("ja", "zh-cn", "ru", "en" for the rest),
// the same answer as "fc-list :lang=ja". The Central-European, Baltic and Turkish buckets
// further keep only the families that have every letter of windows-1250, 1257 or 1254. Family
// names are kept whole (a cut name selects no font).

#include <QList>
#include <QStringList>

#include <array>
#include <cstdint>

// The character set of a locale: 3098 (Serbian Cyrillic) gives 204, otherwise by the primary
// language (LCID and 511).
std::uint8_t CharsetOfLCID(std::uint32_t lcid);

struct TFontBucket
{
    std::uint8_t charset = 0;
    QStringList names;    // sorted without regard to case
    QList<int> fontTypes; // per name: 4 a scalable (outline) font, 1 a bitmap font
    bool hasFonts = false;
};

inline constexpr int kFontBuckets = 15;

class TFontTable
{
public:
    // Enumerates the installed fonts into the 15 buckets.
    void Build();
    // The bucket of a character set: its own, or 14 ("any other") for one without a bucket.
    static int BucketOfCharset(int charset);
    const TFontBucket &Bucket(int index) const
    {
        return m_buckets[static_cast<std::size_t>(index)];
    }
    const TFontBucket &BucketForCharset(int charset) const
    {
        return Bucket(BucketOfCharset(charset));
    }
    // The character set of each bucket, in order.
    static const std::array<std::uint8_t, kFontBuckets> &Charsets();
    // The font a language of this locale starts with: of its bucket's fonts, the one that
    // fontconfig matches best for the locale's language (as "fc-match :lang=fr" does); when
    // the bucket holds none of that font's names, "Tahoma" when it holds that, else its first
    // font. Empty when the bucket has no fonts.
    QString StartingFontOfLocale(std::uint32_t lcid) const;

private:
    std::array<TFontBucket, kFontBuckets> m_buckets;
};

// The table built at the program's start (built on first use).
const TFontTable &FontTable();

// Ends the font table's use at the program's end: logs "quit font_stuff, " (when logging is on).
void QuitFontStuff();

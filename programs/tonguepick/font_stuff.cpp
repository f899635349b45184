#include "programs/tonguepick/font_stuff.h"

#include "platform/runtime/logging.h"
#include "platform/text/codepages.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>

namespace {

constexpr std::array<std::uint8_t, kFontBuckets> kCharsets = {
    163, 130, 129, 136, 134, 128, 178, 161, 204, 238, 186, 162, 177, 222, 0};

QFontDatabase::WritingSystem WritingSystemOfCharset(int charset)
{
    switch (charset) {
    case 163:
        return QFontDatabase::Vietnamese;
    case 130:
    case 129:
        return QFontDatabase::Korean;
    case 136:
        return QFontDatabase::TraditionalChinese;
    case 134:
        return QFontDatabase::SimplifiedChinese;
    case 128:
        return QFontDatabase::Japanese;
    case 178:
        return QFontDatabase::Arabic;
    case 161:
        return QFontDatabase::Greek;
    case 204:
        return QFontDatabase::Cyrillic;
    case 177:
        return QFontDatabase::Hebrew;
    case 222:
        return QFontDatabase::Thai;
    default:
        return QFontDatabase::Latin;
    }
}

// The code page whose letters a Latin family must have for the bucket; 0 for none.
int CoverageCodePage(int charset)
{
    switch (charset) {
    case 238:
        return 1250;
    case 186:
        return 1257;
    case 162:
        return 1254;
    default:
        return 0;
    }
}

// The letters of a code page above 0x7F.
QString LettersAbove7F(int codePage)
{
    QByteArray high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high.append(static_cast<char>(b));
    QString letters;
    for (const QChar ch : lx::text::DecodeCodePage(high, codePage)) {
        if (ch.isLetter())
            letters.append(ch);
    }
    return letters;
}

// Fontconfig's generic names ("Sans Serif", "Monospace") stand for another family: they are
// no font of their own.
bool IsAnAlias(const QString &name)
{
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
    QString bare = name;
    bare.remove(foundry);
    return QFontInfo(QFont(bare)).family().compare(bare, Qt::CaseInsensitive) != 0;
}

bool Covers(const QRawFont &font, const QString &letters)
{
    for (const QChar ch : letters) {
        if (!font.supportsCharacter(ch))
            return false;
    }
    return true;
}

} // namespace

std::uint8_t CharsetOfLCID(std::uint32_t lcid)
{
    if (lcid == 3098)
        return 204;
    switch (lcid & 511) {
    case 1:
    case 41:
        return 178;
    case 2:
    case 25:
    case 34:
    case 35:
        return 204;
    case 4:
        return 136;
    case 5:
    case 14:
    case 21:
    case 24:
    case 26:
    case 27:
    case 36:
        return 238;
    case 8:
        return 161;
    case 13:
        return 177;
    case 17:
        return 128;
    case 18:
        return 130;
    case 30:
        return 222;
    case 31:
        return 162;
    case 37:
    case 38:
    case 39:
        return 186;
    case 42:
        return 163;
    case 511:
        return 254;
    default:
        return 0;
    }
}

const std::array<std::uint8_t, kFontBuckets> &TFontTable::Charsets()
{
    return kCharsets;
}

int TFontTable::BucketOfCharset(int charset)
{
    for (int i = 0; i < kFontBuckets - 1; ++i) {
        if (kCharsets[static_cast<std::size_t>(i)] == charset)
            return i;
    }
    return kFontBuckets - 1;
}

void TFontTable::Build()
{
    QHash<QString, QRawFont> rawFonts; // Latin families, loaded once for the coverage checks
    // Whether a family is a font of its own, judged once: the Latin families are listed for
    // several buckets, and the alias check matches a font each time.
    QHash<QString, bool> ownFonts;
    for (int i = 0; i < kFontBuckets; ++i) {
        TFontBucket &bucket = m_buckets[static_cast<std::size_t>(i)];
        bucket = TFontBucket{};
        bucket.charset = kCharsets[static_cast<std::size_t>(i)];
        const int codePage = CoverageCodePage(bucket.charset);
        const QString letters = codePage ? LettersAbove7F(codePage) : QString();
        QStringList names = QFontDatabase::families(WritingSystemOfCharset(bucket.charset));
        names.sort(Qt::CaseInsensitive);
        names.removeDuplicates();
        for (const QString &name : std::as_const(names)) {
            auto own = ownFonts.find(name);
            if (own == ownFonts.end()) {
                // Vertical-writing faces are named with a leading "@".
                own = ownFonts.insert(name, !name.isEmpty() && !name.startsWith(QLatin1Char('@')) &&
                                                !QFontDatabase::isPrivateFamily(name) &&
                                                !IsAnAlias(name));
            }
            if (!*own)
                continue;
            if (codePage) {
                auto it = rawFonts.find(name);
                if (it == rawFonts.end())
                    it = rawFonts.insert(name, QRawFont::fromFont(QFont(name)));
                if (!it->isValid() || !Covers(*it, letters))
                    continue;
            }
            bucket.names.append(name);
            bucket.fontTypes.append(QFontDatabase::isSmoothlyScalable(name) ? 4 : 1);
            bucket.hasFonts = true;
        }
    }
}

const TFontTable &FontTable()
{
    static const TFontTable table = [] {
        TFontTable t;
        t.Build();
        return t;
    }();
    return table;
}

void QuitFontStuff()
{
    AddToLogFile(QStringLiteral("quit font_stuff, "));
}

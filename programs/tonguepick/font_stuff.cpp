#include "programs/tonguepick/font_stuff.h"

#include "platform/system/logging.h"
#include "platform/text/codepages.h"
#include "platform/text/locales.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

#include <cctype>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <unicode/uloc.h>

namespace {

constexpr std::array<std::uint8_t, kFontBuckets> kCharsets = {
    163, 130, 129, 136, 134, 128, 178, 161, 204, 238, 186, 162, 177, 222, 0};

// The language whose coverage in fontconfig puts a font in the bucket of a character set.
const char *LanguageOfCharset(int charset)
{
    switch (charset) {
    case 163:
        return "vi";
    case 130:
    case 129:
        return "ko";
    case 136:
        return "zh-tw";
    case 134:
        return "zh-cn";
    case 128:
        return "ja";
    case 178:
        return "ar";
    case 161:
        return "el";
    case 204:
        return "ru";
    case 238:
        return "pl";
    case 186:
        return "lt";
    case 162:
        return "tr";
    case 177:
        return "he";
    case 222:
        return "th";
    default:
        return "en";
    }
}

template <typename T, void (*Free)(T *)> struct FcFree
{
    void operator()(T *p) const { Free(p); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcFree<FcPattern, FcPatternDestroy>>;
using FcLangSetPtr = std::unique_ptr<FcLangSet, FcFree<FcLangSet, FcLangSetDestroy>>;
using FcObjectSetPtr = std::unique_ptr<FcObjectSet, FcFree<FcObjectSet, FcObjectSetDestroy>>;
using FcFontSetPtr = std::unique_ptr<FcFontSet, FcFree<FcFontSet, FcFontSetDestroy>>;

// A pattern that asks for a language, as fc-list and fc-match read ":lang=xx".
FcPatternPtr LanguagePattern(const QByteArray &lang)
{
    FcPatternPtr pattern(FcPatternCreate());
    const FcLangSetPtr langs(FcLangSetCreate());
    if (!pattern || !langs ||
        !FcLangSetAdd(langs.get(), reinterpret_cast<const FcChar8 *>(lang.constData())) ||
        !FcPatternAddLangSet(pattern.get(), FC_LANG, langs.get()))
        return {};
    return pattern;
}

// Every family name fontconfig gives for a font, its first name first.
QStringList FamilyNames(FcPattern *font)
{
    QStringList names;
    FcChar8 *value = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        names.append(QString::fromUtf8(reinterpret_cast<const char *>(value)));
    return names;
}

// The family names of the installed fonts that cover a language by fontconfig's own coverage.
QSet<QString> FamiliesCovering(const QByteArray &lang)
{
    QSet<QString> names;
    const FcPatternPtr pattern = LanguagePattern(lang);
    const FcObjectSetPtr objects(FcObjectSetCreate());
    if (!pattern || !objects || !FcObjectSetAdd(objects.get(), FC_FAMILY))
        return names;
    const FcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts)
        return names;
    for (int i = 0; i < fonts->nfont; ++i) {
        for (const QString &name : FamilyNames(fonts->fonts[i]))
            names.insert(name);
    }
    return names;
}

// The family names of the font fontconfig matches best for a language.
QStringList BestFamiliesFor(const QByteArray &lang)
{
    const FcPatternPtr pattern = LanguagePattern(lang);
    if (!pattern || !FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern))
        return {};
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const FcPatternPtr font(FcFontMatch(nullptr, pattern.get(), &result));
    return font ? FamilyNames(font.get()) : QStringList();
}

// A locale's language as fontconfig names languages ("fr", "zh-cn"): its ICU language and
// territory, normalised by fontconfig; empty for a locale the table does not know.
QByteArray FontconfigLanguageOfLocale(std::uint32_t lcid)
{
    const lx::text::LocaleRow *row = lx::text::FindLocale(lcid);
    if (!row)
        return {};
    char part[16];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uloc_getLanguage(row->icuLocale, part, sizeof part, &status);
    if (status != U_ZERO_ERROR || n <= 0)
        return {};
    QByteArray id(part, n);
    status = U_ZERO_ERROR;
    const int32_t t = uloc_getCountry(row->icuLocale, part, sizeof part, &status);
    // Fontconfig knows territories by their two letters only (no "419").
    if (status == U_ZERO_ERROR && t == 2 && std::isalpha(static_cast<unsigned char>(part[0])))
        id += '_' + QByteArray(part, t);
    FcChar8 *normal = FcLangNormalize(reinterpret_cast<const FcChar8 *>(id.constData()));
    if (!normal)
        return {};
    const QByteArray lang(reinterpret_cast<const char *>(normal));
    FcStrFree(normal);
    return lang;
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

// Qt names a family that several foundries make "Family [Foundry]"; fontconfig "Family".
QString BareFamily(const QString &name)
{
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
    QString bare = name;
    return bare.remove(foundry);
}

// Fontconfig's generic names ("Sans Serif", "Monospace") stand for another family: they are
// no font of their own.
bool IsAnAlias(const QString &name)
{
    const QString bare = BareFamily(name);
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
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    families.removeDuplicates();
    // Fontconfig's families of each language, asked once: two buckets share Korean.
    QHash<QByteArray, QSet<QString>> covering;
    QHash<QString, QRawFont> rawFonts; // loaded once for the code-page checks
    // Whether a family is a font of its own, judged once: a family is listed for several
    // buckets, and the alias check matches a font each time.
    QHash<QString, bool> ownFonts;
    for (int i = 0; i < kFontBuckets; ++i) {
        TFontBucket &bucket = m_buckets[static_cast<std::size_t>(i)];
        bucket = TFontBucket{};
        bucket.charset = kCharsets[static_cast<std::size_t>(i)];
        const QByteArray lang = LanguageOfCharset(bucket.charset);
        auto covered = covering.find(lang);
        if (covered == covering.end())
            covered = covering.insert(lang, FamiliesCovering(lang));
        const int codePage = CoverageCodePage(bucket.charset);
        const QString letters = codePage ? LettersAbove7F(codePage) : QString();
        for (const QString &name : std::as_const(families)) {
            if (!covered->contains(BareFamily(name)))
                continue;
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

QString TFontTable::StartingFontOfLocale(std::uint32_t lcid) const
{
    const TFontBucket &bucket = BucketForCharset(CharsetOfLCID(lcid));
    if (bucket.names.isEmpty())
        return {};
    const QByteArray lang = FontconfigLanguageOfLocale(lcid);
    if (!lang.isEmpty()) {
        for (const QString &family : BestFamiliesFor(lang)) {
            for (const QString &name : bucket.names) {
                if (BareFamily(name) == family)
                    return name;
            }
        }
    }
    const QString tahoma = QStringLiteral("Tahoma");
    return bucket.names.contains(tahoma) ? tahoma : bucket.names.first();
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

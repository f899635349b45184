// Converting a file piece by piece against the whole-text conversion as the oracle: generated
// texts in every source form, the steps that go by pieces alone and together, pieces of a few
// bytes so that every kind of boundary (inside a tag, a CR LF, a UTF-8 sequence, white space at
// the ends) is met. The outcome, the count of alterations and every file written must agree.

#include "platform/text/codepages.h"
#include "programs/recaster/file_conversion.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

enum class PieceForm { Utf8, Utf8Bom, Windows1252, Utf16LE, Utf16BE, AnyBytes };

// Which conversion writes the result: a few texts go back to the whole text by design.
enum class PiecePath { Pieces, Whole, Either };

struct PieceCase
{
    const char *name;
    TSetOfTFileConvertType actions;
    PieceForm form;
    PiecePath path = PiecePath::Pieces;
    int tagSpan = 1000;
    bool inPlace = false;
    int codePage = 0;         // for TC_from_Codepage
    int priorAlterations = 0; // made by earlier files of the run
    bool crLfOnly = false;    // line ends already CR LF: in place, nothing may change
};

void PrintTo(const PieceCase &c, std::ostream *os)
{
    *os << c.name;
}

// Fragments of which the texts are made: mark-up the steps act on and near misses, line ends,
// white space, and characters of one to four UTF-8 bytes.
const char16_t *const kPieceFragments[] = {
    u"word",       u"Lorem",        u" ",        u"\t",
    u"\n",         u"\r\n",         u"\r",       u"<",
    u">",          u"</p>",         u"</P \t >", u"</div>",
    u"</DIV  >",   u"</di>",        u"</h1>",    u"</h6>",
    u"</h7>",      u"</",           u"</d",      u"<s n=\"1\">",
    u"</s>",       u"<<",           u"a<b>c",    u"<long tag that runs on>",
    u"\u00E9",     u"\u00FC\u00DF", u"\u0416",   u"\u4E2D\u6587",
    u"\U0001F600", u"  \n  ",       u"\r\n\r\n",
};

bool pieceFitsWindows1252(const char16_t *fragment)
{
    bool lossy = false;
    (void)lx::text::EncodeCodePage(QStringView(fragment), 1252, &lossy);
    return !lossy;
}

QString generatedPieceText(std::mt19937 &rng, PieceForm form, bool crLfOnly, int fragments)
{
    QString text;
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kPieceFragments)) - 1);
    while (fragments > 0) {
        const char16_t *f = kPieceFragments[pick(rng)];
        if (form == PieceForm::Windows1252 && !pieceFitsWindows1252(f))
            continue;
        const QStringView v(f);
        if (crLfOnly && (v.contains(u'\n') || v.contains(u'\r')))
            continue;
        text += v;
        if (crLfOnly && rng() % 6 == 0)
            text += QStringLiteral("\r\n");
        --fragments;
    }
    return text;
}

QByteArray encodedPieceText(const QString &text, PieceForm form, std::mt19937 &rng)
{
    switch (form) {
    case PieceForm::Utf8:
        return text.toUtf8();
    case PieceForm::Utf8Bom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case PieceForm::Windows1252:
        return lx::text::EncodeCodePage(text, 1252);
    case PieceForm::Utf16LE:
    case PieceForm::Utf16BE: {
        QByteArray out =
            form == PieceForm::Utf16LE ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : text) {
            const auto u = c.unicode();
            const char lo = static_cast<char>(u & 0xFF);
            const char hi = static_cast<char>(u >> 8);
            out.append(form == PieceForm::Utf16LE ? lo : hi)
                .append(form == PieceForm::Utf16LE ? hi : lo);
        }
        return out;
    }
    case PieceForm::AnyBytes: {
        // 8-bit text with bytes the page may not map: its save may need UTF-16.
        QByteArray out = lx::text::EncodeCodePage(text, 1252);
        for (qsizetype i = 0; i < out.size(); i += 1 + static_cast<qsizetype>(rng() % 40))
            out[i] = static_cast<char>(0x80 + rng() % 0x80);
        return out;
    }
    }
    return {};
}

struct PieceOutcome
{
    TTextConversionResult result = tcr_failed;
    int alterations = 0;
    QMap<QString, QByteArray> files; // every file under the run's folder, by relative name
    QStringList results;
    bool heldWhole = false; // the converter's text holds the file's text afterwards

    bool operator==(const PieceOutcome &o) const
    {
        return result == o.result && alterations == o.alterations && files == o.files &&
               results == o.results;
    }
};

std::ostream &operator<<(std::ostream &os, const PieceOutcome &o)
{
    os << "result " << int(o.result) << ", " << o.alterations << " alterations, results "
       << o.results.join(u',').toStdString() << "\n";
    for (auto it = o.files.begin(); it != o.files.end(); ++it)
        os << "  " << it.key().toStdString() << ": " << it.value().toHex(' ').toStdString() << "\n";
    return os;
}

// Converts bytes as "S/<name>" (into D unless in place) with pieces of pieceBytes (0: whole).
PieceOutcome convertedWithPieces(const PieceCase &c, const QString &name, const QByteArray &bytes,
                                 qsizetype pieceBytes)
{
    PieceOutcome out;
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("S"));
    const QString source = dir.filePath(QStringLiteral("S/") + name);
    {
        QFile f(source);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TTextConverter conv(0x0409);
    conv.conversion_actions = c.actions;
    conv.SetWinCodepageConvert(c.codePage);
    conv.alterations_made = c.priorAlterations;
    conv.ConversionPieceBytes = pieceBytes;
    out.result =
        conv.ConvertedAFile(source, dir.filePath(QStringLiteral("S")),
                            dir.filePath(QStringLiteral("D")), c.tagSpan, 0x0409, true, !c.inPlace);
    out.alterations = conv.alterations_made;
    out.heldWhole = !conv.plain.Text().isEmpty();
    for (const QString &r : conv.resultsfilenames)
        out.results.append(QDir(dir.path()).relativeFilePath(r));
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out.files.insert(QDir(dir.path()).relativeFilePath(file), f.readAll());
    }
    return out;
}

class ConversionByPieces : public testing::TestWithParam<PieceCase>
{
};

TEST_P(ConversionByPieces, GivesTheWholeTextResult)
{
    const PieceCase &c = GetParam();
    std::mt19937 rng(20240611);
    for (int round = 0; round < 12; ++round) {
        const QString text = generatedPieceText(rng, c.form, c.crLfOnly, 4 + round * 6);
        const QByteArray bytes = encodedPieceText(text, c.form, rng);
        const QString name =
            c.actions.contains(TC_adding_TXT) ? QStringLiteral("text") : QStringLiteral("text.xml");
        const PieceOutcome whole = convertedWithPieces(c, name, bytes, 0);
        for (const qsizetype pieceBytes : {4, 5, 7, 64}) {
            const PieceOutcome pieces = convertedWithPieces(c, name, bytes, pieceBytes);
            ASSERT_EQ(pieces, whole) << "round " << round << ", pieces of " << pieceBytes
                                     << " bytes, source " << bytes.toHex(' ').toStdString();
            if (c.path != PiecePath::Either) {
                // The text converted by pieces is never held whole.
                EXPECT_EQ(pieces.heldWhole, c.path == PiecePath::Whole) << "round " << round;
            }
        }
    }
}

const TSetOfTFileConvertType kPieceLineEnds{TC_from_Unix};
const TSetOfTFileConvertType kPieceMarkup{TC_clearing_Markup};
const TSetOfTFileConvertType kPieceUnicode{TC_into_Unicode};
const TSetOfTFileConvertType kPieceEverything{TC_from_Unix, TC_clearing_Markup, TC_into_Unicode,
                                              TC_adding_TXT};

// clang-format off
const PieceCase kPieceCases[] = {
    {"line_ends_utf8", kPieceLineEnds, PieceForm::Utf8},
    {"line_ends_utf8_with_mark", kPieceLineEnds, PieceForm::Utf8Bom},
    {"line_ends_windows_1252", kPieceLineEnds, PieceForm::Windows1252},
    {"line_ends_utf16le", kPieceLineEnds, PieceForm::Utf16LE},
    {"line_ends_utf16be", kPieceLineEnds, PieceForm::Utf16BE},
    {"line_ends_unmapped_bytes", kPieceLineEnds, PieceForm::AnyBytes, PiecePath::Either},
    {"line_ends_in_place", kPieceLineEnds, PieceForm::Utf8, PiecePath::Pieces, 1000, true},
    {"line_ends_in_place_unchanged", kPieceLineEnds, PieceForm::Utf8, PiecePath::Pieces, 1000,
     true, 0, 0, true},
    {"line_ends_in_place_unchanged_after_other_files", kPieceLineEnds, PieceForm::Utf8,
     PiecePath::Pieces, 1000, true, 0, 3, true},
    {"unicode_from_utf8", kPieceUnicode, PieceForm::Utf8},
    {"unicode_from_windows_1252", kPieceUnicode, PieceForm::Windows1252},
    {"unicode_from_unmapped_bytes", kPieceUnicode, PieceForm::AnyBytes},
    {"unicode_from_utf16be", kPieceUnicode, PieceForm::Utf16BE},
    {"unicode_in_place", kPieceUnicode, PieceForm::Utf8Bom, PiecePath::Pieces, 1000, true},
    {"markup_utf8", kPieceMarkup, PieceForm::Utf8},
    {"markup_short_tags_only", kPieceMarkup, PieceForm::Utf8, PiecePath::Pieces, 6},
    {"markup_windows_1252", kPieceMarkup, PieceForm::Windows1252, PiecePath::Pieces, 12},
    {"markup_utf16le", kPieceMarkup, PieceForm::Utf16LE, PiecePath::Pieces, 12},
    {"markup_in_place", kPieceMarkup, PieceForm::Utf8, PiecePath::Pieces, 12, true},
    {"markup_in_place_unchanged", kPieceMarkup, PieceForm::Utf8, PiecePath::Pieces, 1, true, 0,
     0, true},
    {"everything_at_once", kPieceEverything, PieceForm::Utf8, PiecePath::Pieces, 9},
    {"everything_in_place", kPieceEverything, PieceForm::Windows1252, PiecePath::Pieces, 9, true},
    {"code_page_1251", {TC_from_Codepage}, PieceForm::AnyBytes, PiecePath::Pieces, 1000, false,
     1251},
    {"code_page_and_line_ends", {TC_from_Codepage, TC_from_Unix}, PieceForm::Windows1252,
     PiecePath::Pieces, 1000, true, 1253},
    // A text with a byte-order mark is loaded as such; the code page leaves it alone.
    {"code_page_of_a_utf16_text", {TC_from_Codepage}, PieceForm::Utf16LE, PiecePath::Whole, 1000,
     false, 1251},
    {"txt_added", {TC_adding_TXT}, PieceForm::Utf8, PiecePath::Pieces, 1000, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Steps, ConversionByPieces, testing::ValuesIn(kPieceCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A text judged UTF-8 on its first chunk that breaks UTF-8 after it is read in the 8-bit page,
// as the whole text is.
TEST(ConversionByPiecesLate, TextBreakingUtf8AfterTheFirstChunk)
{
    QByteArray bytes(qsizetype(2) << 20, 'a');
    bytes += "\n\xC3\xA9\nend \xE9\n";
    for (const TSetOfTFileConvertType &actions : {kPieceLineEnds, kPieceUnicode}) {
        const PieceCase c{"late", actions, PieceForm::Utf8, PiecePath::Whole};
        const PieceOutcome whole = convertedWithPieces(c, QStringLiteral("late.txt"), bytes, 0);
        const PieceOutcome pieces = convertedWithPieces(c, QStringLiteral("late.txt"), bytes,
                                                        TTextConverter::kConversionPieceBytes);
        EXPECT_EQ(pieces.result, tcr_looksOK);
        EXPECT_EQ(pieces, whole);
        EXPECT_TRUE(whole.files.value(QStringLiteral("D/late.txt")).endsWith("end \xE9") ||
                    actions.contains(TC_into_Unicode));
    }
}

} // namespace

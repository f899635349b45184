// The text tag handler: tag markup, entities and unwanted tags on 8-bit and UTF-16 buffers,
// checked against plain index-loop references over generated buffers.

#include "framework/tag_handling_general.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "runtime/section_starts.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

TStoredTagRec tagRec(const QString &tag, const QString &description = {}, bool media = false)
{
    TStoredTagRec r;
    r.tag = tag;
    r.description = description;
    r.isMediaTag = media;
    return r;
}

// A handler whose lists are filled directly (no exchange files).
struct Handler
{
    explicit Handler(bool unicode, std::uint16_t codepage = 1252) : h(0x409, codepage)
    {
        h.CharSize = unicode ? 2 : 1;
    }
    void keep(std::initializer_list<TStoredTagRec> tags)
    {
        for (const TStoredTagRec &t : tags)
            h.Add(t);
        // Comes after the loop so that the prepared tags cover the whole list. A tag's place in
        // that list later gives its kind, 0x801 for the first and 0x802 for the second.
        h.PrepareKeepTags();
    }
    void exclude(std::initializer_list<const char16_t *> tags)
    {
        TTagsToDeleteList list(0x409, 1252);
        for (const char16_t *t : tags)
            list.AddItemFromUserLine(QString::fromUtf16(t));
        QBuffer b;
        b.open(QIODevice::ReadWrite);
        EXPECT_TRUE(list.WriteListToStream(b));
        // Writing left the position at the end; without going back to the start the read would
        // find nothing.
        b.seek(0);
        // Through the stream, as from the exchange file.
        TTagsToDeleteList *own = const_cast<TTagsToDeleteList *>(&h.ExcludeTagList());
        EXPECT_TRUE(own->ReadListFromStream(b));
        h.PrepareExcludeTags();
    }
    void entities(std::initializer_list<TTranslateTagRec> list)
    {
        TTagsToTranslateList l(0x409, 1252);
        for (const TTranslateTagRec &e : list)
            l.Add(e);
        h.TakeTranslationTags(l);
    }
    TTextTagHandler h;
};

// A UTF-16 buffer with one kind per character, the pair of arrays that the handler's scans change
// in place. Characters start as 0x100 unless a test says otherwise, so another value afterwards
// shows that a scan wrote it.
struct Text16
{
    explicit Text16(const QString &s, std::uint16_t kind = 0x100)
        : buf(reinterpret_cast<const char16_t *>(s.utf16()),
              reinterpret_cast<const char16_t *>(s.utf16()) + s.size()),
          kinds(buf.size() + 2, kind)
    {
        // Two kinds beyond the text are held at 0; n() leaves them out of the count.
        kinds[buf.size()] = kinds[buf.size() + 1] = 0;
    }
    QString text() const
    {
        return QString(reinterpret_cast<const QChar *>(buf.data()), qsizetype(buf.size()));
    }
    qsizetype n() const { return qsizetype(buf.size()); }
    // Must stay declared before kinds: members are initialised in this order, and the constructor
    // sizes kinds from buf.
    std::vector<char16_t> buf;
    std::vector<std::uint16_t> kinds;
};

TEST(TagMarkup, KeptTagCharactersGetTheirKind)
{
    Handler hd(true);
    hd.keep({tagRec(QStringLiteral("<p>")), tagRec(QStringLiteral("<b *>"))});
    // The first tag fills positions 1 to 3 and the second 5 to 12. A kept tag's kind is 0x800 plus
    // its place counted from 1, so these become 0x801 and 0x802.
    Text16 t(QStringLiteral("x<p>y<b id=1>z<b"));
    hd.h.CheckBufferForTagFileMarkup(ttho_keep, false, 1, t.buf.data(), t.kinds.data(), 100, 0,
                                     t.n());
    EXPECT_EQ(t.kinds[0], 0x100);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(t.kinds[i], 0x801) << i;
    EXPECT_EQ(t.kinds[4], 0x100);
    for (int i = 5; i <= 12; ++i)
        EXPECT_EQ(t.kinds[i], 0x802) << i;
    EXPECT_EQ(t.kinds[14], 0x100); // "<b" without its ">" within the buffer
    EXPECT_EQ(t.text(), QStringLiteral("x<p>y<b id=1>z<b"));
    EXPECT_EQ(hd.h.StarterChars(ttho_keep), QStringLiteral("<"));
    EXPECT_EQ(hd.h.TagfileTags()[1].compare_stringW, QStringLiteral("<b "));
    EXPECT_FALSE(hd.h.TagfileTags()[1].has_tag_wildcards);
}

TEST(TagMarkup, ExcludedSectionsAreBlanked)
{
    Handler hd(true);
    hd.exclude({u"<note>*</note>", u"<img */>", u"<!--*-->"}); // the last has no "/": refused
    EXPECT_TRUE(hd.h.TagfileExcludeTags()[0].delete_all_middle);
    EXPECT_EQ(hd.h.TagfileExcludeTags()[0].compare_string_restW, QStringLiteral("</note>"));
    EXPECT_EQ(hd.h.TagfileExcludeTags()[1].compare_string_restW, QStringLiteral("/>"));
    EXPECT_EQ(hd.h.ExcludeTagList().Count(), 2);
    // The note section covers 1 to 15, with opening, contents and closing tag together, and the
    // image tag 17 to 24; that gives the 15 and 8 blanks expected below. The second note opening,
    // at 26, has no closing part.
    Text16 t(QStringLiteral("a<note>bc</note>d<img e/>f<note>g"));
    hd.h.CheckBufferForTagFileMarkup(ttho_exclude, false, 1, t.buf.data(), t.kinds.data(), 100, 0,
                                     t.n());
    EXPECT_EQ(t.text(), QStringLiteral("a") + QString(15, u' ') + u'd' + QString(8, u' ') +
                            QStringLiteral("f<note>g"));
    for (int i = 1; i <= 15; ++i)
        EXPECT_EQ(t.kinds[i], 0x800);
    EXPECT_EQ(t.kinds[16], 0x100);
    EXPECT_EQ(t.kinds[26], 0x100); // the opening tag without its closing tag stays
}

TEST(TagMarkup, SectionStartsRecordedAndSorted)
{
    Handler hd(true);
    hd.keep({tagRec(QStringLiteral("<h2>"), QStringLiteral("section")),
             tagRec(QStringLiteral("<img *>"), {}, true), tagRec(QStringLiteral("<i>"))});
    EXPECT_TRUE(hd.h.HasSectionTags);
    EXPECT_TRUE(hd.h.HasMediaTags);
    TSectionStartsList starts;
    hd.h.BufsSectionStarts = &starts;
    hd.h.FileBytePos = 1000;
    // A byte position is FileBytePos plus the character position times CharSize. The scan is told
    // that the buffer starts at character 10, so the tag at 0 gives 1000 + 10 * 2 = 1020 and the
    // one at 7 gives 1000 + 17 * 2 = 1034.
    Text16 t(QStringLiteral("<img a><h2>x<i>"));
    hd.h.CheckBufferForTagFileMarkup(ttho_keep, true, 1, t.buf.data(), t.kinds.data(), 100, 10,
                                     t.n());
    // The heading is first in the keep list but the image tag is first in the text; the starts
    // come out in text order.
    ASSERT_EQ(starts.Count(), 2);
    EXPECT_EQ(starts.Item(0).data.byte_position, 1000 + 10 * 2);
    EXPECT_EQ(starts.Item(0).data.text, QStringLiteral("<img a>"));
    EXPECT_EQ(starts.Item(1).data.byte_position, 1000 + 17 * 2);
    EXPECT_EQ(t.kinds[12], 0x100); // a plain kept tag is left while section starts are retained

    QBuffer b;
    b.open(QIODevice::ReadWrite);
    ASSERT_TRUE(starts.SaveToStream(b));
    const QByteArray bytes = b.data();
    // Each shorter prefix of the saved bytes, from 0 up to one byte less than the whole, must be
    // refused, so a cut-off stream is not taken for a shorter list.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        QByteArray part = bytes.left(cut);
        QBuffer r(&part);
        r.open(QIODevice::ReadOnly);
        TSectionStartsList back;
        EXPECT_FALSE(back.LoadFromStream(r));
    }
    b.seek(0);
    TSectionStartsList back;
    ASSERT_TRUE(back.LoadFromStream(b));
    EXPECT_EQ(back.Item(1).data, starts.Item(1).data);
}

TEST(Entities, ReplacedInPlace)
{
    Handler hd(true);
    hd.entities(
        {{u'&', 0x210, QStringLiteral("&amp;")}, {0x2014, 0x210, QStringLiteral("&mdash;")}});
    // The long forms start at 1 and 7. Each leaves its short form at its first place and blanks
    // for the rest: 5 characters become 1 plus 4 blanks, 7 become 1 plus 6. The buffer keeps its
    // length, so positions after an entity keep their meaning. The last one lacks its semicolon
    // and is left.
    Text16 t(QStringLiteral("a&amp;b&mdash;&amp"));
    EXPECT_EQ(hd.h.CheckBufferForTranslationTags(t.buf.data(), t.kinds.data(), t.n()), 2);
    EXPECT_EQ(t.text(), QStringLiteral("a&    b") + QChar(0x2014) + QStringLiteral("      &amp"));
    EXPECT_EQ(t.kinds[1], 0x210);
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(t.kinds[i], 0x800);
    // The count bounds the search: an entity cut by it is left.
    Text16 cut(QStringLiteral("&amp;"));
    EXPECT_EQ(hd.h.CheckBufferForTranslationTags(cut.buf.data(), cut.kinds.data(), 4), 0);
}

TEST(Entities, ReplacementsMakeLaterLongForms)
{
    for (const bool unicode : {false, true}) {
        Handler hd(unicode);
        // The entries are worked through one by one over the whole buffer, so their order matters:
        // the second turns xBm;y&m; into x&m;y&m; and the third then replaces two places, which
        // makes 3 in all.
        hd.entities({{u'&', 0x210, QStringLiteral("&amp;")},
                     {u'&', 0x210, QStringLiteral("B")},
                     {u'-', 0x210, QStringLiteral("&m;")}});
        Text16 t(QStringLiteral("xBm;y&m;"));
        std::string s = "xBm;y&m;";
        std::vector<std::uint16_t> kinds(10, 0x102);
        const int n = unicode ? hd.h.CheckBufferForTranslationTags(t.buf.data(), t.kinds.data(), 8)
                              : hd.h.CheckBufferForTranslationTags(s.data(), kinds.data(), 8);
        EXPECT_EQ(n, 3) << unicode;
        EXPECT_EQ(unicode ? t.text().toStdString() : s, "x-  y-  ");
    }
}

TEST(Entities, EightBitTakesTheCodePagesByte)
{
    Handler hd(false, 1252);
    hd.entities(
        {{0x2014, 0x210, QStringLiteral("&mdash;")}, {0x4E00, 0x300, QStringLiteral("&yi;")}});
    std::string s = "a&mdash;b&yi;c";
    std::vector<std::uint16_t> kinds(s.size() + 2, 0x100);
    EXPECT_EQ(hd.h.CheckBufferForTranslationTags(s.data(), kinds.data(), qsizetype(s.size())), 1);
    // Windows-1252 has the em dash at 0x97 (not its low byte 0x14); it has no U+4E00, so that
    // entity stays as written.
    EXPECT_EQ(static_cast<unsigned char>(s[1]), 0x97);
    EXPECT_EQ(s.substr(2, 6), std::string(6, ' '));
    EXPECT_EQ(s.substr(8), "b&yi;c");
}

TEST(Entities, AdjacentOneCharacterLongFormsBothReplaced)
{
    for (const bool unicode : {false, true}) {
        Handler hd(unicode);
        hd.entities({{u'y', 0x102, QStringLiteral("x")}});
        // Each long form is a single character with no blanks after it, so the search has to go on
        // at the very next character; skipping one would miss the second x.
        Text16 t(QStringLiteral("xxax"));
        std::string s = "xxax";
        std::vector<std::uint16_t> kinds(6, 0);
        const int n = unicode ? hd.h.CheckBufferForTranslationTags(t.buf.data(), t.kinds.data(), 4)
                              : hd.h.CheckBufferForTranslationTags(s.data(), kinds.data(), 4);
        EXPECT_EQ(n, 3) << unicode;
        EXPECT_EQ(unicode ? t.text().toStdString() : s, "yyay");
    }
}

TEST(UnwantedTags, MarkedOrBlanked)
{
    Handler hd(true);
    // The marks are 25 for the opening and 24 for the closing character; the text between keeps
    // its characters while its kind becomes 0x800. Complete tags lie at 0 to 2 and 5 to 7, and the
    // opening at 11 has no closing character.
    Text16 t(QStringLiteral("<a> <<b> c <d"));
    hd.h.MarkUnwantedTags(u'<', u'>', t.buf.data(), t.kinds.data(), t.n(), true, 10);
    EXPECT_EQ(t.buf[0], 25);
    EXPECT_EQ(t.buf[1], u'a');
    EXPECT_EQ(t.buf[2], 24);
    EXPECT_EQ(t.kinds[1], 0x800);
    EXPECT_EQ(t.buf[4], u'<'); // an opening followed by a complete tag: only that tag
    EXPECT_EQ(t.kinds[4], 0x100);
    EXPECT_EQ(t.buf[5], 25);
    EXPECT_EQ(t.buf[7], 24);
    EXPECT_EQ(t.buf[11], u'<');

    Text16 last(QStringLiteral("x<y>"));
    hd.h.BlankUnwantedTags(u'<', u'>', last.buf.data(), last.kinds.data(), last.n(), true, 10);
    EXPECT_EQ(last.text(), QStringLiteral("x   "));
    EXPECT_EQ(last.kinds[3], 0x800);

    // A sentence end inside does not stop marking, a filler does.
    Text16 s(QStringLiteral("<a.b>"));
    s.kinds[2] = kSentenceEndKind;
    // Copied before marking, because marking overwrites the kinds. Blanking does stop at the
    // sentence end, so s2 keeps its text.
    Text16 s2 = s;
    hd.h.MarkUnwantedTags(u'<', u'>', s.buf.data(), s.kinds.data(), s.n(), true, 10);
    EXPECT_EQ(s.buf[0], 25);
    hd.h.BlankUnwantedTags(u'<', u'>', s2.buf.data(), s2.kinds.data(), s2.n(), true, 10);
    EXPECT_EQ(s2.buf[0], u'<');
    // Too long for the maximum tag length: left.
    Text16 l(QStringLiteral("<abcdef>"));
    // The tag is 8 characters long with its brackets, and the maximum counts both of them.
    hd.h.MarkUnwantedTags(u'<', u'>', l.buf.data(), l.kinds.data(), l.n(), true, 5);
    EXPECT_EQ(l.buf[0], u'<');
}

TEST(TagDisplay, DisplayTextsAndAbove32)
{
    Handler hd(true);
    TStoredTagRec r = tagRec(QStringLiteral("<font size=2>"), QStringLiteral("small"));
    r.foreground_colour = 0xFF;
    hd.keep({r, tagRec(QStringLiteral("<i>"))});
    TTagDisplayItem item;
    // With true, the description stands in for the tag, in angle brackets. With false, the text
    // after the tag's first word is shown, or the whole tag when it has only one word, as the
    // second tag does.
    hd.h.TagToDisplay(0, true, item);
    EXPECT_EQ(item.text, QStringLiteral("<small>"));
    EXPECT_EQ(item.len, 7);
    EXPECT_EQ(item.foreground_colour, 0xFF);
    hd.h.TagToDisplay(0, false, item);
    EXPECT_EQ(item.text, QStringLiteral("size=2>"));
    hd.h.TagToDisplay(1, false, item);
    EXPECT_EQ(item.text, QStringLiteral("<i>"));
    hd.h.TagToDisplay(2, false, item);
    EXPECT_EQ(item.len, 0);
    hd.h.CharSize = 1;
    hd.h.TagToDisplay(1, false, item);
    EXPECT_EQ(item.textA, QByteArray("<i>"));
    EXPECT_EQ(hd.h.TagfileTagsAsStoredArray().size(), 2);

    // 25 and 24 turn back into angle brackets, and the control character 9 is dropped.
    const char16_t w[] = {25, u'a', 9, u'b', 24};
    EXPECT_EQ(TTextTagHandler::Above32PointerToWide(w, 5, true), QStringLiteral("<ab>"));
    const char a[] = "\x19\xe9\x18";
    EXPECT_EQ(TTextTagHandler::Above32PointerToWide(a, 3, false), QStringLiteral("<\u00e9>"));
}

TEST(KwickerHandler, KeptTagsInMarkedForm)
{
    TKwickerTextTagHandler h(0x409, 1252);
    h.CharSize = 2;
    h.Add(tagRec(QStringLiteral("<p>")));
    h.PrepareKeepTags();
    // Comes after PrepareKeepTags, as it changes the prepared tags to the marked form. The buffer
    // is marked first here, so by the time kept tags are sought its brackets are 25 and 24, and a
    // comparison with plain brackets would find nothing. The kept tag's 0x801 then replaces the
    // 0x800 left by the marking.
    h.ConvertToTag_on_in_sw_symbols();
    Text16 t(QStringLiteral("a<p>b"));
    h.MarkUnwantedTags(u'<', u'>', t.buf.data(), t.kinds.data(), t.n(), true, 10);
    h.CheckBufferForTagFileMarkup(ttho_keep, false, 1, t.buf.data(), t.kinds.data(), 10, 0, t.n());
    EXPECT_EQ(t.kinds[1], 0x801);
    EXPECT_EQ(t.kinds[3], 0x801);
    EXPECT_EQ(t.kinds[4], 0x100);
}

// ---------------------------------------------------------------------------------------------
// Plain references, written from the rules as stated, as simple index loops.

template <typename Ch>
bool matchAt(const std::vector<Ch> &b, qsizetype n, qsizetype p, const std::vector<Ch> &pat)
{
    // n is the limit to respect, not b.size(): the compared buffers have four more characters
    // behind it. An empty pattern is refused, as it would otherwise match at every position.
    if (pat.empty() || p + qsizetype(pat.size()) > n)
        return false;
    for (std::size_t k = 0; k < pat.size(); ++k)
        if (b[p + k] != pat[k])
            return false;
    return true;
}

template <typename Ch> std::vector<Ch> chars(const QString &s)
{
    std::vector<Ch> out;
    for (const QChar c : s)
        out.push_back(static_cast<Ch>(c.unicode()));
    return out;
}

template <typename Ch>
void refKeep(const TTextTagHandler &h, std::vector<Ch> &b, std::vector<std::uint16_t> &k,
             qsizetype n, int maxLen)
{
    // Tags are applied one after the other over the whole buffer, so where two overlap the later
    // one's kind stays.
    for (const int i : h.FirstTags(ttho_keep)) {
        const TextTagRec &t = h.TagfileTags()[i];
        const auto pat = chars<Ch>(t.compare_stringW);
        qsizetype p = 0;
        while (p < n) {
            if (!matchAt(b, n, p, pat)) {
                ++p;
                continue;
            }
            qsizetype end = -1;
            // The closing character must lie within maxLen characters counted from the opening.
            // With maxLen 2, a three-character tag is found but gets no kind.
            for (qsizetype j = p; j < n && j < p + maxLen; ++j)
                if (b[j] == static_cast<Ch>(t.switch_off_wchar)) {
                    end = j;
                    break;
                }
            if (end >= 0)
                for (qsizetype j = p; j <= end; ++j)
                    k[j] = static_cast<std::uint16_t>(0x800 + i + 1);
            // Moves past the compared part only, not to the closing character, so a hit inside the
            // rest of a tag is looked at too. The step is the same when no closing character was
            // found.
            p += t.tag_comparison_length;
        }
    }
}

template <typename Ch>
void refExclude(const TTextTagHandler &h, std::vector<Ch> &b, std::vector<std::uint16_t> &k,
                qsizetype n)
{
    // The order of the tags is part of the result, because blanks written for one tag can complete
    // the opening of another: the second exclude tag in compareWithReferences has an opening that
    // ends in a space, and a section blanked by an earlier tag can supply that space.
    for (const int i : h.FirstTags(ttho_exclude)) {
        const TextTagRec &t = h.TagfileExcludeTags()[i];
        const auto pat = chars<Ch>(t.compare_stringW);
        const auto rest = chars<Ch>(t.compare_string_restW);
        qsizetype p = 0;
        while (p < n) {
            if (!matchAt(b, n, p, pat)) {
                ++p;
                continue;
            }
            qsizetype end = p + qsizetype(pat.size());
            if (!rest.empty()) {
                // The search for the closing part has no maximum length. For an 8-character
                // section at 0 whose 4-character closing part is at 4, end becomes 8, so 0 to 7
                // are blanked and the scan goes on at 8.
                qsizetype r = p;
                while (r < n && !matchAt(b, n, r, rest))
                    ++r;
                if (r >= n) {
                    ++p; // one character after the hit
                    continue;
                }
                end = r + qsizetype(rest.size());
            }
            for (qsizetype j = p; j < end; ++j) {
                b[j] = ' ';
                k[j] = 0x800;
            }
            p = end;
        }
    }
}

template <typename Ch>
int refEntities(const QList<TTranslateTagRec> &list, std::vector<Ch> &b,
                std::vector<std::uint16_t> &k, qsizetype n)
{
    int count = 0;
    for (const TTranslateTagRec &e : list) {
        const auto pat = chars<Ch>(e.long_form);
        for (qsizetype p = 0; p < n; ++p) {
            if (!matchAt(b, n, p, pat))
                continue;
            // Only the first character takes the entry's own kind; the blanks get 0x800, so a
            // later search for unwanted tags stops at them.
            b[p] = static_cast<Ch>(e.short_form);
            k[p] = e.short_C1;
            for (std::size_t j = 1; j < pat.size(); ++j) {
                b[p + j] = ' ';
                k[p + j] = 0x800;
            }
            ++count;
        }
    }
    return count;
}

template <typename Ch>
void refUnwanted(Ch o, Ch c, std::vector<Ch> &b, std::vector<std::uint16_t> &k, qsizetype n,
                 int maxLen, bool marking)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (b[i] != o)
            continue;
        qsizetype close = -1;
        // The check of kinds begins with the opening character itself, so one that already belongs
        // to a kept tag, with kind 0x801 for instance, is passed over at once.
        for (qsizetype j = i; j < n && j < i + maxLen; ++j) {
            // A kind with bit 0x800 ends the search, with one exception: 0x880F has that bit too,
            // but is let through while marking.
            const bool stops = (k[j] & 0x800) && !(marking && k[j] == 0x880F);
            if (stops)
                break;
            if (j > i && b[j] == c) {
                close = j;
                break;
            }
            // A second opening ends the search for the first. The outer loop then tries again from
            // the second, so of two openings in a row only the inner one can be taken.
            if (j > i && b[j] == o)
                break;
        }
        if (close < 0)
            continue;
        // Marking swaps just the two ends, while blanking writes over the whole tag. Both then set
        // the kind of each character in it, including a 0x880F that marking let through.
        if (marking) {
            b[i] = 25;
            b[close] = 24;
        } else {
            for (qsizetype j = i; j <= close; ++j)
                b[j] = ' ';
        }
        for (qsizetype j = i; j <= close; ++j)
            k[j] = 0x800;
    }
}

template <typename Ch>
void generated(std::mt19937 &rng, std::vector<Ch> &b, std::vector<std::uint16_t> &k, qsizetype n)
{
    static const char16_t alphabet[] = u"<<>>//pPbB&&;;amAM..??  19xq!-";
    static const std::uint16_t priorKinds[] = {0x102, 0x101, 0x104,  0x10,
                                               0x48,  0x800, 0x880F, 0x801};
    // std::size counts the closing zero, so the last usable index is the size less 2: 31 places
    // give 0 to 29. Characters listed twice come up twice as often.
    std::uniform_int_distribution<int> pick(0, int(std::size(alphabet)) - 2);
    std::uniform_int_distribution<int> kindPick(0, 20);
    b.assign(n, 0);
    k.assign(n + 2, 0);
    for (qsizetype i = 0; i < n; ++i) {
        b[i] = static_cast<Ch>(alphabet[pick(rng)]);
        const int kp = kindPick(rng);
        k[i] = kp < int(std::size(priorKinds)) ? priorKinds[kp] : 0x102;
    }
}

template <typename Ch> void compareWithReferences(bool unicode)
{
    Handler hd(unicode);
    hd.keep({tagRec(QStringLiteral("<p>")), tagRec(QStringLiteral("<b *>")),
             tagRec(QStringLiteral("</P>")), tagRec(QStringLiteral("<a"))});
    hd.exclude({u"<b>*</b>", u"<a */>", u"<p/>", u"<q>*</q> /description \"quotes\""});
    // "B" becomes "&", which can make later long forms ("&m;") appear.
    hd.entities({{u'&', 0x210, QStringLiteral("&amp;")},
                 {u'&', 0x210, QStringLiteral("B")},
                 {u'-', 0x210, QStringLiteral("&m;")},
                 {u'x', 0x102, QStringLiteral("q")},
                 {u'?', 0x210, QStringLiteral("&AM;")}});
    // The seed is fixed, so with the same standard library the round number in a failure message
    // is enough to find the same input again.
    std::mt19937 rng(20261217);
    for (int round = 0; round < 300; ++round) {
        const qsizetype n = std::uniform_int_distribution<int>(0, 120)(rng);
        const int maxLen = std::uniform_int_distribution<int>(0, 12)(rng);
        std::vector<Ch> b, rb;
        std::vector<std::uint16_t> k, rk;
        generated(rng, b, k, n);
        // Room past the count that no routine may touch.
        b.resize(n + 4, Ch('Z'));
        rb = b;
        rk = k;
        // Each step works on the output of the one before, for the handler and the references
        // alike. Kinds set by one step therefore influence the next, and the first assert that
        // fails names the step that differs.
        hd.h.CheckBufferForTagFileMarkup(ttho_exclude, false, 1, b.data(), k.data(), maxLen, 0, n);
        refExclude(hd.h, rb, rk, n);
        ASSERT_EQ(b, rb) << "exclude " << round;
        ASSERT_EQ(k, rk) << "exclude " << round;
        hd.h.CheckBufferForTagFileMarkup(ttho_keep, false, 1, b.data(), k.data(), maxLen, 0, n);
        refKeep(hd.h, rb, rk, n, maxLen);
        ASSERT_EQ(k, rk) << "keep " << round;
        const int replaced = hd.h.CheckBufferForTranslationTags(b.data(), k.data(), n);
        ASSERT_EQ(replaced, refEntities(hd.h.TranslationTags(), rb, rk, n)) << round;
        ASSERT_EQ(b, rb) << "entities " << round;
        ASSERT_EQ(k, rk) << "entities " << round;
        const bool marking = round % 2 == 0;
        if (marking)
            hd.h.MarkUnwantedTags(u'<', u'>', b.data(), k.data(), n, unicode, maxLen);
        else
            hd.h.BlankUnwantedTags(u'<', u'>', b.data(), k.data(), n, unicode, maxLen);
        refUnwanted<Ch>('<', '>', rb, rk, n, maxLen, marking);
        ASSERT_EQ(b, rb) << "unwanted " << round;
        ASSERT_EQ(k, rk) << "unwanted " << round;
        for (qsizetype i = n; i < n + 4; ++i)
            ASSERT_EQ(b[i], Ch('Z'));
    }
}

TEST(TagHandlerReferences, EightBitAgrees)
{
    compareWithReferences<char>(false);
}

TEST(TagHandlerReferences, Utf16Agrees)
{
    compareWithReferences<char16_t>(true);
}

TEST(TagHandlerTraps, ExcludeTagsWithoutClosingPartsStayLinear)
{
    // Paragraph openings without any closing tag: the search stops at the first opening that
    // has none after it, instead of searching the rest again for each of them.
    Handler hd(true);
    hd.exclude({u"<p>*</p>"});
    QString s;
    // This makes 1,200,000 characters with 200,000 openings. Searching the remainder again for
    // each of them would take about 120,000,000,000 steps, too many for the 5 seconds allowed.
    for (int i = 0; i < 200000; ++i)
        s += QStringLiteral("<p>ab ");
    Text16 t(s);
    QElapsedTimer timer;
    timer.start();
    hd.h.CheckBufferForTagFileMarkup(ttho_exclude, false, 1, t.buf.data(), t.kinds.data(), 100, 0,
                                     t.n());
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(t.text(), s);
}

TEST(TagHandlerTraps, BuffersOfOneCharacterKind)
{
    Handler hd(true);
    hd.keep({tagRec(QStringLiteral("<p>"))});
    hd.exclude({u"<p>*</p>"});
    hd.entities({{u'&', 0x210, QStringLiteral("&amp;")}});
    // The first filling is nothing but openings, the second nothing but entity starts, and the
    // other two characters begin no tag or entity. In the first, an opening meets another one or
    // the end of the buffer directly after it, so none is marked even though 1000 characters may
    // be searched.
    for (const char16_t c : {u'<', u'&', u'.', u'?'}) {
        Text16 t(QString(100000, QChar(c)));
        const QString before = t.text();
        hd.h.CheckBufferForTagFileMarkup(ttho_exclude, false, 1, t.buf.data(), t.kinds.data(), 100,
                                         0, t.n());
        hd.h.CheckBufferForTagFileMarkup(ttho_keep, false, 1, t.buf.data(), t.kinds.data(), 100, 0,
                                         t.n());
        EXPECT_EQ(hd.h.CheckBufferForTranslationTags(t.buf.data(), t.kinds.data(), t.n()), 0);
        hd.h.MarkUnwantedTags(u'<', u'>', t.buf.data(), t.kinds.data(), t.n(), true, 1000);
        EXPECT_EQ(t.text(), before);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(TagHandlerLoading, AtMost2047KeepTags)
{
    lxtest::SuiteHome home;
    const QString oldTemp = my_temp_path;
    // The swap file is saved and loaded by way of this global folder, so it is pointed at the
    // test's own home and put back at the end.
    my_temp_path = home.path() + u'/';
    {
        TTagsToKeepList list(0x409, 1252);
        // Of the 2100 tags added, the handler ends up with numbers 0 to 2046, and LoadFromSwapFile
        // still reports success.
        for (int i = 0; i < 2100; ++i)
            list.Add(tagRec(QStringLiteral("<t%1>").arg(i)));
        ASSERT_TRUE(list.SavedToTempfile());
    }
    TTextTagHandler h(0x409, 1252);
    h.CharSize = 2;
    EXPECT_TRUE(h.LoadFromSwapFile());
    // The limit follows from the kinds: 0x800 + 2047 is 0xFFF, the highest value that fits in 12
    // bits, and one more tag would need 0x1000.
    EXPECT_EQ(h.Count(), kMaxKeepTags);
    EXPECT_EQ(h.TagfileTags().size(), kMaxKeepTags);
    Text16 t(QStringLiteral("<t2046><t2047>"));
    h.CheckBufferForTagFileMarkup(ttho_keep, false, 1, t.buf.data(), t.kinds.data(), 100, 0, t.n());
    EXPECT_EQ(t.kinds[0], 0x800 + 2047); // the last loaded tag: still below the structure bits
    EXPECT_EQ(t.kinds[7], 0x100);
    my_temp_path = oldTemp;
}

TEST(TagHandlerLoading, RefreshFromSettings)
{
    lxtest::SuiteHome home;
    const QString oldTemp = my_temp_path;
    my_temp_path = home.path() + u'/';
    {
        TTagsToKeepList keep(0x409, 1252);
        keep.Add(tagRec(QStringLiteral("<p>")));
        ASSERT_TRUE(keep.SavedToTempfile());
        TTagsToDeleteList exclude(0x409, 1252);
        exclude.AddItemFromUserLine(QStringLiteral("<x>*</x>"));
        ASSERT_TRUE(exclude.SavedToTempfile());
        TTagsToTranslateList entities(0x409, 1252);
        entities.Add({u'&', 0x210, QStringLiteral("&amp;")});
        ASSERT_TRUE(entities.SavedToTempfile());
    }
    TTextTagHandler h(0x409, 1252);
    TTagsToTranslateList entities(0x409, 1252);
    // All three lists are wanted and their files exist, yet the keep list stays empty because it
    // is not marked modified; the other two are marked and get loaded.
    SetTagsWanted(1);
    SetTagsExcludeWanted(1);
    SetTagsTranslateWanted(1);
    SetTagModified(false);
    SetTagsExcludeModified(true);
    SetTagTranslateModified(true);
    RefreshTagHandlerFromSettings(&h, &entities);
    EXPECT_EQ(h.Count(), 0); // not marked modified
    EXPECT_EQ(h.ExcludeTagList().Count(), 1);
    EXPECT_EQ(entities.Count(), 1);
    EXPECT_EQ(h.TranslationTags().size(), 1);
    SetTagModified(true);
    // Switching the entities off empties what was loaded before, both in the caller's list and in
    // the handler.
    SetTagsTranslateWanted(0);
    RefreshTagHandlerFromSettings(&h, &entities);
    EXPECT_EQ(h.Count(), 1);
    EXPECT_EQ(entities.Count(), 0);
    EXPECT_TRUE(h.TranslationTags().isEmpty());
    SetTagsWanted(0);
    RefreshTagHandlerFromSettings(&h, &entities);
    EXPECT_EQ(h.Count(), 0);
    EXPECT_TRUE(h.TagfileTags().isEmpty());
    my_temp_path = oldTemp;
}

// A run start sets logging up as the tools do: the log file is the settings' name and logging
// is on only when that name is an existing file, whatever was in force before the run.
TEST(TagHandlerLoading, RefreshSetsUpLoggingFromTheSettings)
{
    lxtest::SuiteHome home;
    // A runtime folder that others may enter is not used, so the settings name no log file
    // when none is set (the default log lives in that folder).
    const QString run = home.file(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(run));
    ASSERT_TRUE(QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther));
    const QString log = home.file(QStringLiteral("LXlog.txt"));
    QFile touched(log);
    ASSERT_TRUE(touched.open(QIODevice::WriteOnly));
    touched.close();
    const QString folder = home.file(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct
    {
        const char *name;
        QString settingsName;
        bool keeping;
    } rows[] = {
        {"existing_file", log, true},
        {"empty_name", QString(), false},
        {"folder_as_log_file", folder, false},
    };
    TTextTagHandler h(0x409, 1252);
    TTagsToTranslateList entities(0x409, 1252);
    SetLogging(true);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SetLogFilename(log); // a log in force before the run starts
        // Set to true first, so that the two false rows show the flag being cleared and not merely
        // left alone.
        global_keeping_log = true;
        SetTheLogFilename(row.settingsName);
        ASSERT_EQ(GetTheLogFilename(), row.settingsName);
        RefreshTagHandlerFromSettings(&h, &entities);
        EXPECT_EQ(global_keeping_log, row.keeping);
        EXPECT_EQ(GetLogFilename().toStdString(), row.settingsName.toStdString());
    }
    global_keeping_log = false;
    SetLogFilename(QString());
}

} // namespace

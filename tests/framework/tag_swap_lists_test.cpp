// The tag lists: exchange files byte for byte, user tag files and their line parsers.

#include "framework/my_tag_swap_lists.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "runtime/text_forms.h"
#include "tests/support/recording_dialogs.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Skips what is not a hex digit and joins pairs into bytes, so the expected files can be split
// over several literals, one field to a literal.
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// Returns the exact bytes of a saved list. The check is an EXPECT because an ASSERT returns void
// and would not compile in a function with a result.
QByteArray written(TBaseSwapList &list)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(list.WriteListToStream(b));
    return b.data();
}

// Reads bytes into an existing list and passes on the reader's verdict. QBuffer keeps a pointer to
// the array it is given, so the copy is declared before the buffer and outlives it.
bool readBack(TBaseSwapList &list, const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return list.ReadListFromStream(b);
}

// The sample item of the exchange tests. Its fields and kBoldItemHex describe the same record, so
// a change to one needs the same change to the other or the golden comparisons fail.
TStoredTagRec boldTag()
{
    TStoredTagRec r;
    r.tag_type = on_tag;
    r.partner = -1;
    r.isMediaTag = true;
    r.foreground_colour = 0x0000FF;
    r.background_colour = 0xFFFFFF;
    r.added.isTagForTagStringOnlyDisplay = true;
    r.tag = QStringLiteral("<b>");
    r.description = QStringLiteral("bold");
    return r;
}

// The stored form of boldTag() without the file header. Multi-byte values have their low byte
// first: the foreground 0x0000FF is written as ff000000. Texts are UTF-16 with a length in code
// units before them, so "<b>" has length 3 and takes six bytes.
const char *kBoldItemHex = "01"
                           "ffff"
                           "01"
                           "ff000000"
                           "ffffff00"
                           "01"
                           "00000000000000" // bools
                           "0000000000000000000000000000000000000000000000000000000000000000"
                           "0000000000000000000000000000000000000000000000000000000000000000"
                           "03000000"
                           "3c0062003e00"
                           "04000000"
                           "62006f006c006400";

// Sets the runtime folder to a fresh temporary folder for the test's lifetime.
class TempPath
{
public:
    // The old path is saved in the initialiser list, before the body replaces it. The closing
    // slash is needed because the tests append bare file names to this path.
    TempPath() : m_old(my_temp_path) { my_temp_path = m_dir.path() + u'/'; }
    // The body runs before the members are destroyed, so the global path is back in place before
    // QTemporaryDir deletes its folder.
    ~TempPath() { my_temp_path = m_old; }

private:
    QTemporaryDir m_dir;
    QString m_old;
};

// Sets the global message switch for one scope and puts the former value back. Guards can be
// nested: they unwind in reverse order, so the outermost one restores the value from before the
// test.
class NoMessages
{
public:
    explicit NoMessages(bool on) : m_old(Global_run_without_error_messages)
    {
        Global_run_without_error_messages = on;
    }
    ~NoMessages() { Global_run_without_error_messages = m_old; }

private:
    bool m_old;
};

TEST(TagExchangeFiles, GoldenBytesOfEachKind)
{
    // One item gives the count -1, stored as ffffffff, followed by version 1. The negative sign is
    // what separates this layout from the older one, where a positive count has no version after
    // it.
    TTagsToKeepList keep(0x409, 1252);
    keep.Add(boldTag());
    // Both sides are compared as hex text, so a failure prints readable digits in place of raw
    // bytes.
    EXPECT_EQ(written(keep).toHex(), (hex("ffffffff"
                                          "01000000") +
                                      hex(kBoldItemHex))
                                         .toHex());
    EXPECT_EQ(keep.Version(), 1);

    TTagsToDeleteList exclude(0x409, 1252);
    exclude.Add(boldTag());
    EXPECT_EQ(written(exclude), hex("ffffffff"
                                    "01000000") +
                                    hex(kBoldItemHex));

    // Entity items are much shorter than tag items: two 16-bit values, then the long form with its
    // length. "&amp;" has 5 code units, so ten bytes follow the length.
    TTagsToTranslateList entities(0x409, 1252);
    entities.Add({u'&', 0x210, QStringLiteral("&amp;")});
    EXPECT_EQ(written(entities).toHex(), QByteArray("ffffffff"
                                                    "01000000"
                                                    "2600"
                                                    "1002"
                                                    "05000000"
                                                    "260061006d0070003b00"));
}

TEST(TagExchangeFiles, AllThreeRoundTrip)
{
    TTagsToKeepList keep(0x409, 1252);
    keep.Add(boldTag());
    // The second item differs from the first in text, type, partner and flag, so a field read from
    // the wrong offset shows up. Its partner 0 is the index of the first item.
    TStoredTagRec off = boldTag();
    off.tag = QStringLiteral("</b>");
    off.tag_type = off_tag;
    off.partner = 0;
    off.added.isTagForTagStringOnlyDisplay = false;
    keep.Add(off);
    TTagsToKeepList keep2(0x409, 1252);
    ASSERT_TRUE(readBack(keep2, written(keep)));
    ASSERT_EQ(keep2.Count(), 2);
    EXPECT_EQ(keep2.IndexOf(boldTag()), 0);
    EXPECT_EQ(keep2.IndexOf(off), 1);
    // Checked by itself, so the result does not depend on whether IndexOf compares this flag.
    EXPECT_TRUE(keep2.Item(0).added.isTagForTagStringOnlyDisplay);

    TTagsToDeleteList exclude(0x409, 1252);
    exclude.Add(off);
    TTagsToDeleteList exclude2(0x409, 1252);
    ASSERT_TRUE(readBack(exclude2, written(exclude)));
    EXPECT_EQ(exclude2.IndexOf(off), 0);

    TTagsToTranslateList entities(0x409, 1252);
    entities.Add({u'&', 0x210, QStringLiteral("&amp;")});
    // U+2014 does not fit in one byte, so this item fails if the short form is cut to 8 bits on
    // the way.
    entities.Add({0x2014, 0x210, QStringLiteral("&mdash;")});
    TTagsToTranslateList entities2(0x409, 1252);
    ASSERT_TRUE(readBack(entities2, written(entities)));
    ASSERT_EQ(entities2.Count(), 2);
    EXPECT_EQ(entities2.IndexOf(entities.Item(1)), 1);

    // An empty list: count 0 and version 1, read back as an empty list.
    TTagsToKeepList empty(0x409, 1252);
    // Zero has no sign to announce a version, yet the version is still written after it.
    EXPECT_EQ(written(empty), hex("00000000"
                                  "01000000"));
    // keep2 still holds the two items read earlier. The count of 0 afterwards shows that a read
    // replaces the old contents and does not append to them.
    EXPECT_TRUE(readBack(keep2, written(empty)));
    EXPECT_EQ(keep2.Count(), 0);
}

TEST(TagExchangeFiles, PositiveCountReadsTwelveByteItemsAtVersionZero)
{
    // The older layout: the tag's length comes straight after the background colour, with none of
    // the added flags between. The final zero is the length of an empty description.
    const QByteArray older = hex("01000000"
                                 "02"
                                 "0100"
                                 "00"
                                 "ff000000"
                                 "00ff0000"
                                 "03000000"
                                 "3c0070003e00"
                                 "00000000");
    TTagsToKeepList keep(0x409, 1252);
    ASSERT_TRUE(readBack(keep, older));
    // The version now tells what was read: 0, where a list that has just been written reports 1.
    EXPECT_EQ(keep.Version(), 0);
    ASSERT_EQ(keep.Count(), 1);
    EXPECT_EQ(keep.Item(0).tag_type, off_tag);
    EXPECT_EQ(keep.Item(0).partner, 1);
    EXPECT_EQ(keep.Item(0).background_colour, 0xFF00);
    EXPECT_EQ(keep.Item(0).tag, QStringLiteral("<p>"));
    // The older item has no place for this flag, so it must come out false and not pick up a byte
    // of the text that follows.
    EXPECT_FALSE(keep.Item(0).added.isTagForTagStringOnlyDisplay);
}

TEST(TagExchangeFiles, DamagedFilesKeepTheItemsSoFar)
{
    TTagsToKeepList keep(0x409, 1252);
    keep.Add(boldTag());
    keep.Add(boldTag());
    const QByteArray whole = written(keep);
    // The first 8 bytes are count and version. The two items are equal, so half of the rest is the
    // size of one.
    const qsizetype oneItem = (whole.size() - 8) / 2;
    // Tries each possible truncation, from the empty file to one byte short of the whole. The full
    // length is left out because that read would succeed.
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        TTagsToKeepList back(0x409, 1252);
        EXPECT_FALSE(readBack(back, whole.left(cut))) << cut;
        // An item whose read breaks off may stay in the list, so the count alone does not say how
        // many items are complete.
        EXPECT_LE(back.Count(), 2);
        // From this length on the first item lies wholly before the cut, so it must have survived
        // unchanged.
        if (cut >= 8 + oneItem) {
            EXPECT_EQ(back.IndexOf(boldTag()), 0) << cut;
        }
    }
    // The first header below holds 0xFF000001, which as an int32 is -16777215, so it promises
    // 16777215 items. The reader has to stop at the missing data and report failure.
    TTagsToTranslateList entities(0x409, 1252);
    // A huge count with nothing behind it, a huge string length.
    EXPECT_FALSE(readBack(entities, hex("010000ff"
                                        "01000000")));
    // One item whose text claims 0x7FFFFFFF, or 2147483647, code units. The length must be checked
    // against the data that is there before it is used.
    EXPECT_FALSE(readBack(entities, hex("ffffffff"
                                        "01000000"
                                        "2600"
                                        "1002"
                                        "ffffff7f")));
    EXPECT_EQ(entities.Count(), 1); // the blank item whose read failed
    // The int32 minimum has no positive count: a damaged file, not a negative loop.
    EXPECT_FALSE(readBack(entities, hex("00000080"
                                        "01000000"
                                        "2600"
                                        "1002"
                                        "00000000")));
    // The item left by the previous read is gone too: a refused count still leaves the list empty.
    EXPECT_EQ(entities.Count(), 0);
}

TEST(TagExchangeFiles, TempFilesInTheRuntimeFolder)
{
    TempPath temp;
    TTagsToTranslateList entities(0x409, 1252);
    entities.Add({u'&', 0x210, QStringLiteral("&amp;")});
    EXPECT_FALSE(entities.LoadFromTempFile()); // missing: false, list unchanged
    EXPECT_EQ(entities.Count(), 1);
    ASSERT_TRUE(entities.SavedToTempfile());
    EXPECT_TRUE(entities.TempFilename().endsWith(QStringLiteral("/entity_tags.dat")));
    // A second list finds the saved file without being told its name, because the name comes from
    // the list's class and the runtime folder.
    TTagsToTranslateList back(0x409, 1252);
    ASSERT_TRUE(back.LoadFromTempFile());
    EXPECT_EQ(back.Count(), 1);
    TTagsToKeepList keep(0x409, 1252);
    TTagsToDeleteList exclude(0x409, 1252);
    // The three classes use three different names, so lists of different classes can be saved in
    // one folder without overwriting each other.
    EXPECT_TRUE(keep.TempFilename().endsWith(QStringLiteral("/tags_to_keep.dat")));
    EXPECT_TRUE(exclude.TempFilename().endsWith(QStringLiteral("/tags_to_exclude.dat")));
}

TEST(KeepLines, SwitchesColoursAndRefusals)
{
    // Records the message boxes in place of showing them and replies from its list of answers, so
    // the test can count the questions and read their text.
    lxtest::ScopedRecordingDialogs dialogs;
    NoMessages messages(false);
    TTagsToKeepList keep(0x409, 1252);
    // The colour before ON is the text and the one after it the background. Values are in BGR
    // order: red is 0x0000FF, and yellow, red plus green, is 0x00FFFF.
    keep.AddItemFromUserLine(QStringLiteral("<head> /colour=\"red ON yellow\""));
    ASSERT_EQ(keep.Count(), 1);
    EXPECT_EQ(keep.Item(0).tag, QStringLiteral("<head>"));
    EXPECT_EQ(keep.Item(0).foreground_colour, 0x0000FF);
    EXPECT_EQ(keep.Item(0).background_colour, 0x00FFFF);
    EXPECT_EQ(keep.Item(0).partner, -1);

    // The same colour on both sides would make the tag unreadable, so the item falls back to black
    // on white, 0 and 0xFFFFFF. The line also shows the second spelling of the switch, and a
    // description without an equals sign.
    keep.AddItemFromUserLine(
        QStringLiteral("<x> /color=\"red ON red\" /description \"d\" /play media"
                       " /tagstring_only"));
    ASSERT_EQ(keep.Count(), 2);
    EXPECT_EQ(keep.Item(1).tag, QStringLiteral("<x>"));
    EXPECT_EQ(keep.Item(1).foreground_colour, 0);
    EXPECT_EQ(keep.Item(1).background_colour, 0xFFFFFF);
    EXPECT_EQ(keep.Item(1).description, QStringLiteral("d"));
    EXPECT_TRUE(keep.Item(1).isMediaTag);
    EXPECT_TRUE(keep.Item(1).added.isTagForTagStringOnlyDisplay);

    // One colour: the style's plain background.
    keep.AddItemFromUserLine(QStringLiteral("<y> /colour=\"Light Blue\""));
    // The name is matched without regard to case or blanks, so "Light Blue" finds lightblue.
    EXPECT_EQ(keep.Item(2).foreground_colour, NameToWebColour(QStringLiteral("lightblue")));
    EXPECT_EQ(keep.Item(2).background_colour,
              ColourAsBGR(GetABaseTMSBackgroundColour(Global_TMSStyle)));

    EXPECT_EQ(keep.BadLines(), 0);
    // Three lines that add nothing: a colour and a description whose quote is not closed, and an
    // empty tag. The bad-line count rises by only 2, so one of them is dropped without being
    // counted.
    keep.AddItemFromUserLine(QStringLiteral("<head> /colour=\"red ON yellow"));
    keep.AddItemFromUserLine(QStringLiteral("<a> /description \"open"));
    keep.AddItemFromUserLine(QStringLiteral("<>"));
    EXPECT_EQ(keep.Count(), 3);
    EXPECT_EQ(keep.BadLines(), 2);
    // Messages are switched on here, so the empty record proves that these refusals do not ask the
    // user anything.
    EXPECT_TRUE(dialogs->boxes.isEmpty());

    // No closing ">": asked, added only on a yes.
    dialogs->answers = {lx::mrNo, lx::mrYes};
    // The answers are used in order: no for the first line, yes for the second.
    keep.AddItemFromUserLine(QStringLiteral("<open"));
    keep.AddItemFromUserLine(QStringLiteral("<open2"));
    ASSERT_EQ(dialogs->boxes.size(), 2);
    EXPECT_EQ(dialogs->boxes[0].helpContext, 1850);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(QStringLiteral("<open")));
    EXPECT_EQ(keep.Count(), 4);
    EXPECT_EQ(keep.Item(3).tag, QStringLiteral("<open2"));
    // Both questioned lines count as bad, including the one that was then added, so the total goes
    // from 2 to 4 while the list gains one item.
    EXPECT_EQ(keep.BadLines(), 4);

    // With messages off the question cannot be put, and the line is refused as if the answer were
    // no.
    NoMessages silent(true);
    keep.AddItemFromUserLine(QStringLiteral("<open3"));
    EXPECT_EQ(dialogs->boxes.size(), 2);
    EXPECT_EQ(keep.Count(), 4);
}

TEST(KeepLines, ColourNames)
{
    struct Case
    {
        const char *name;
        std::int32_t bgr;
    };
    // Rows that call NameToWebColour test only that a name leads to the right web colour, such as
    // Cream to ivory. The others fix the number in BGR order: sky blue is 87CEEB in RGB and so
    // 0xEBCE87 here. Dark grey is lighter than grey, as in the web colour names. An unknown name
    // gives 0, the same as black.
    const Case cases[] = {
        {"Cream", NameToWebColour(QStringLiteral("ivory"))},
        {"light blue", 0xE6D8AD},
        {"SKY BLUE", 0xEBCE87},
        {"Dollar Green", 0xC0DCC0},
        {"Grey-Green", NameToWebColour(QStringLiteral("darkseagreen"))},
        {"Light Purple", NameToWebColour(QStringLiteral("orchid"))},
        {"Grey", 0x808080},
        {"DARK GREY", 0xA9A9A9},
        {"Red", 0x0000FF},
        {"no such colour", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TagColourOfName(QString::fromLatin1(c.name)), c.bgr) << c.name;
}

TEST(KeepLines, PartnersPairOnAndOffTags)
{
    TTagsToKeepList keep(0x409, 1252);
    for (const char *t : {"<p>", "</p>", "<hr>", "<p *>"}) {
        TStoredTagRec r;
        // Only the text is set, so the types and partners checked below must come from
        // CheckTagPartners.
        r.tag = QString::fromLatin1(t);
        keep.Add(r);
    }
    keep.CheckTagPartners();
    EXPECT_EQ(keep.Item(0).tag_type, on_tag);
    // Partners are list indexes. "<p>" at 0 and "</p>" at 1 point at each other, while "<hr>" has
    // no off tag and becomes unique_tag with -1. The link need not run both ways: "<p *>" points
    // at 1, but 1 still points at 0.
    EXPECT_EQ(keep.Item(0).partner, 1);
    EXPECT_EQ(keep.Item(1).tag_type, off_tag);
    EXPECT_EQ(keep.Item(1).partner, 0);
    EXPECT_EQ(keep.Item(2).tag_type, unique_tag);
    EXPECT_EQ(keep.Item(2).partner, -1);
    EXPECT_EQ(keep.Item(3).tag_type, on_tag);
    EXPECT_EQ(keep.Item(3).partner, 1); // the off tag keeps its first partner
}

// An item compares with the base copied from another under the list's locale, not by code
// units: French puts "<été>" before "<fin>".
TEST(SwapListBase, ItemsCompareWithTheBaseUnderTheListsLocale)
{
    TTagsToKeepList keep(0x40C, 1252);
    for (const char16_t *t : {u"<fin>", u"<été>", u"<fin>"}) {
        TStoredTagRec r;
        r.tag = QString::fromUtf16(t);
        // A marker value. Finding it in Base() shows that the record was copied and not just its
        // tag.
        r.foreground_colour = 7;
        keep.Add(r);
    }
    keep.SetBase(0);
    EXPECT_EQ(keep.Base().foreground_colour, 7);
    // By code units é (U+00E9) comes after f (U+0066), so a plain comparison would give the
    // opposite sign here.
    EXPECT_LT(keep.CompareWithBase(1), 0);
    EXPECT_EQ(keep.CompareWithBase(2), 0);
    keep.SetBase(1);
    EXPECT_GT(keep.CompareWithBase(0), 0);
    EXPECT_LT(keep.CompareWithBase(9), 0); // out of range: the zeroed record's empty tag

    TTagsToTranslateList entities(0x40C, 1252);
    entities.Add({u'\u00e9', 0, QStringLiteral("&eacute;")});
    entities.Add({u'f', 0, QStringLiteral("&fnof;")});
    entities.SetBase(1);
    EXPECT_EQ(entities.Base().short_form, u'f');
    EXPECT_LT(entities.CompareWithBase(0), 0);
    EXPECT_EQ(entities.CompareWithBase(1), 0);
}

TEST(UserTagFiles, WalkCommasQuotesAndComments)
{
    NoMessages silent(true);
    {
        TTagsToKeepList keep(0x409, 1252);
        // Three rules at once: a comma outside quotes ends an entry, a semicolon at the start of a
        // line drops the rest of that line with its comma, and a comma inside quotes stays in the
        // tag. So "<c>" is not added and the count is 3.
        keep.ReadFromUserFileBytes("<a>,<b>\r\n; a comment, <c>\n<d \"x,y\">");
        ASSERT_EQ(keep.Count(), 3);
        EXPECT_EQ(keep.Item(1).tag, QStringLiteral("<b>"));
        EXPECT_EQ(keep.Item(2).tag, QStringLiteral("<d \"x,y\">"));
        EXPECT_EQ(keep.Quotes(), 2);
    }
    {
        // Quotes count over the whole file: an odd quote keeps later commas inside.
        TTagsToKeepList keep(0x409, 1252);
        // The line break ends the first entry even though its quote is open. The quote count is
        // then 1, which is odd, so the comma in the next line counts as quoted and "<b>,<c>" stays
        // whole.
        keep.ReadFromUserFileBytes("<a \">\n<b>,<c>");
        EXPECT_EQ(keep.Count(), 2);
        EXPECT_EQ(keep.Item(1).tag, QStringLiteral("<b>,<c>"));
    }
    {
        // UTF-16: VT and U+2029 end entries; in 8-bit text VT does not.
        const QString text = QStringLiteral("<a>\v<b>") + QChar(0x2029) + QStringLiteral("<c>");
        // The two bytes are the little-endian byte order mark, which tells the reader to take the
        // file as UTF-16.
        QByteArray bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        bytes.append('\0'); // odd length: the last byte is no unit
        TTagsToKeepList keep(0x409, 1252);
        keep.ReadFromUserFileBytes(bytes);
        EXPECT_EQ(keep.Count(), 3);
        TTagsToKeepList eight(0x409, 1252);
        eight.ReadFromUserFileBytes("<a>\v<b>");
        EXPECT_EQ(eight.Count(), 1);
    }
    {
        TempPath temp;
        TTagsToKeepList keep(0x409, 1252);
        EXPECT_FALSE(keep.ReadFromUserSpecifiedFile(my_temp_path + QStringLiteral("missing.txt")));
        QFile one(my_temp_path + QStringLiteral("one.txt"));
        ASSERT_TRUE(one.open(QIODevice::WriteOnly));
        // A single byte is too short for a tag, but the file could be read, so the result is true
        // with nothing added.
        one.write("<");
        // Closed before the read, so that the buffered byte has reached the disk.
        one.close();
        EXPECT_TRUE(keep.ReadFromUserSpecifiedFile(one.fileName()));
        EXPECT_EQ(keep.Count(), 0);
        QFile pair(my_temp_path + QStringLiteral("pair.txt"));
        ASSERT_TRUE(pair.open(QIODevice::WriteOnly));
        pair.write("<i>\n</i>\n");
        pair.close();
        EXPECT_TRUE(keep.ReadFromUserSpecifiedFile(pair.fileName()));
        ASSERT_EQ(keep.Count(), 2);
        EXPECT_EQ(keep.Item(0).partner, 1); // partners paired after the read
    }
    {
        // A 1 MB line with a switch near its end is one entry.
        QByteArray big = "<" + QByteArray(1 << 20, 'x') + "> /colour=\"red\"";
        // The entry holds 1048576 letters before the switch. The red foreground proves that the
        // line was neither split nor cut, since the switch stands at its very end.
        TTagsToKeepList keep(0x409, 1252);
        keep.ReadFromUserFileBytes(big);
        ASSERT_EQ(keep.Count(), 1);
        EXPECT_EQ(keep.Item(0).foreground_colour, 0x0000FF);
    }
}

TEST(ExcludeLines, SlashRequiredDescriptionCut)
{
    lxtest::ScopedRecordingDialogs dialogs;
    TTagsToDeleteList exclude(0x409, 1252);
    // Refused because it has no slash. The next line has one but leaves its description quote
    // open, so it is refused too. In the last line a slash outside the tag is enough.
    exclude.AddItemFromUserLine(QStringLiteral("<note>"));
    exclude.AddItemFromUserLine(QStringLiteral("<note>*</note> /description \"open"));
    exclude.AddItemFromUserLine(QStringLiteral("<note>*</note> /description \"notes\" "));
    exclude.AddItemFromUserLine(QStringLiteral("<!--*-->x/"));
    EXPECT_EQ(exclude.BadLines(), 2);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
    ASSERT_EQ(exclude.Count(), 2);
    // The tag ends before the switch, and neither the blank in front of the switch nor the one
    // after the closing quote is kept.
    EXPECT_EQ(exclude.Item(0).tag, QStringLiteral("<note>*</note>"));
    EXPECT_EQ(exclude.Item(0).description, QStringLiteral("notes"));
    // One exclude item covers the on tag, the text between and the off tag, so it gets this type
    // and no partner.
    EXPECT_EQ(exclude.Item(0).tag_type, on_middle_and_off_again_tag);
    EXPECT_EQ(exclude.Item(0).partner, -1);
    EXPECT_EQ(exclude.Item(0).foreground_colour, 0);
}

TEST(EntityLines, TableOfLines)
{
    NoMessages silent(true);
    struct Case
    {
        const char16_t *line;
        bool ok;
        const char16_t *longForm;
        char16_t shortForm;
    };
    // A line needs a long form starting with an ampersand, then a blank and a character or number.
    // For a plain character only the first one counts, so "&ignored" gives an ampersand. A lone
    // "#" is a character and not an unfinished number. The largest value that fits is 65535.
    const Case cases[] = {
        {u"&amp; &", true, u"&amp;", u'&'},
        {u"&amp; &ignored", true, u"&amp;", u'&'},
        {u"&mdash; #8212", true, u"&mdash;", 0x2014},
        {u"&eacute; #xE9;", true, u"&eacute;", 0xE9},
        {u"&brace; {123}", true, u"&brace;", 123},
        {u"&hash; #", true, u"&hash;", u'#'},
        {u"&bad; #-1", false, nullptr, 0},
        {u"&bad; #12x", false, nullptr, 0},
        {u"&big; #99999999999999999999", false, nullptr, 0},
        // Above U+FFFF one code unit holds no such character.
        {u"&fire; #128293", false, nullptr, 0},
        {u"&fire; \U0001F525", false, nullptr, 0},
        {u"&max; #65535", true, u"&max;", 0xFFFF},
        {u"x", false, nullptr, 0},
        {u"#65", false, nullptr, 0},
        {u"&nob;", false, nullptr, 0},
    };
    for (const Case &c : cases) {
        TTagsToTranslateList list(0x409, 1252);
        const QString line = QString::fromUtf16(c.line);
        list.AddItemFromUserLine(line);
        // An ASSERT, because Item(0) is read below and an empty list has no such item.
        ASSERT_EQ(list.Count(), c.ok ? 1 : 0) << line.toStdString();
        EXPECT_EQ(list.BadLines(), c.ok ? 0 : 1) << line.toStdString();
        if (c.ok) {
            EXPECT_EQ(list.Item(0).long_form, QString::fromUtf16(c.longForm));
            EXPECT_EQ(list.Item(0).short_form, c.shortForm);
        }
    }
    TTagsToTranslateList list(0x409, 1252);
    list.AddItemFromUserLine(QStringLiteral("&amp; &"));
    // The line holds no character type, so the list must have looked it up when it added the item.
    EXPECT_EQ(list.Item(0).short_C1 & 0x10, 0x10); // punctuation
}

TEST(EntityLines, FiveWarningsAtMost)
{
    lxtest::ScopedRecordingDialogs dialogs;
    {
        NoMessages messages(false);
        TempPath temp;
        QFile f(my_temp_path + QStringLiteral("entities.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Seven bad lines around one good one. Only five boxes may appear, but the bad-line count
        // must still reach 7.
        f.write("1\n2\n3\n&ok; o\n4\n5\n6\n7\n");
        f.close();
        TTagsToTranslateList list(0x409, 1252);
        // True means that the file could be read. Bad lines are told only through BadLines() and
        // the boxes.
        EXPECT_TRUE(list.ReadFromUserSpecifiedFile(f.fileName()));
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(list.BadLines(), 7);
        ASSERT_EQ(dialogs->boxes.size(), 5);
        EXPECT_TRUE(dialogs->boxes[0].text.contains(QStringLiteral("1")));
        EXPECT_TRUE(dialogs->boxes[0].text.contains(QStringLiteral("Character entities")));
        // A new read warns again.
        EXPECT_TRUE(list.ReadFromUserSpecifiedFile(f.fileName()));
        // Five more boxes, which shows that the limit belongs to one read and not to the life of
        // the list.
        EXPECT_EQ(dialogs->boxes.size(), 10);
    }
    NoMessages silent(true);
    TTagsToTranslateList list(0x409, 1252);
    list.ReadFromUserFileBytes("1\n2\n");
    EXPECT_EQ(list.BadLines(), 2);
    // Still the ten boxes from before: with messages off the two bad lines are counted but not
    // shown.
    EXPECT_EQ(dialogs->boxes.size(), 10);
}

TEST(NumberForms, HashAndBraceForms)
{
    struct Case
    {
        const char16_t *text;
        std::int64_t value;
    };
    // A number starts with a hash or an opening brace, and x, X or $ makes it hexadecimal. The
    // closing brace and a final semicolon may be missing. The highest value is 2147483647; one
    // more gives -1, like text that is not a number. The 65535 limit of entity lines is applied
    // elsewhere, since #128293 is refused there.
    const Case cases[] = {
        {u"#65", 65},
        {u"#x41", 65},
        {u"#X41;", 65},
        {u"#$ff", 255},
        {u"{65}", 65},
        {u"{x41}", 65},
        {u"{65", 65},
        {u"#", -1},
        {u"#x", -1},
        {u"65", -1},
        {u"#6 5", -1},
        {u"#-1", -1},
        {u"#2147483647", 2147483647},
        {u"#2147483648", -1},
        {u"#99999999999999999999999", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MyFormatValidNumberStr(QStringView(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
    EXPECT_TRUE(IsHashOrBrace(u'#'));
    EXPECT_TRUE(IsHashOrBrace(u'{'));
    EXPECT_FALSE(IsHashOrBrace(u'&'));
}

TEST(TagDisplay, StoredTagAsStringRec)
{
    TStoredTagRec r = boldTag();
    // Two blanks in a row must not give an empty part between "<font" and "size=2>".
    r.tag = QStringLiteral("<font  size=2>");
    const TTagDisplayStrings d = StoredTagAsStringRec(r);
    EXPECT_EQ(d.description, QStringLiteral("<bold>"));
    EXPECT_EQ(d.tag_parts, QStringList({QStringLiteral("<font"), QStringLiteral("size=2>")}));
    EXPECT_EQ(d.foreground_colour, 0x0000FF);
    // An empty description stays empty and does not turn into a bare pair of angle brackets.
    r.description.clear();
    EXPECT_TRUE(StoredTagAsStringRec(r).description.isEmpty());
}

} // namespace

/*
 * Fills tag lists from user text files and passes them between tools as binary exchange files. On
 * the text path, ReadFromUserSpecifiedFile resets the counters, ReadFromUserFileBytes cuts the
 * text into entries, and the list's AddItemFromUserLine turns an entry into an item or rejects it.
 * On the binary path, LoadFromTempFile and SavedToTempfile wrap ReadListFromStream and
 * WriteListToStream, which handle count and version and leave the items to the list's own
 * overrides. The keep list adds a last pass that pairs on and off tags.
 */
#include "framework/my_tag_swap_lists.h"

#include "framework/simple_user_entry_file.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/file_tests.h"
#include "platform/resources/resources.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "platform/system/safe_save.h"
#include "platform/text/char_types.h"
#include "platform/text/locale_collation.h"
#include "runtime/streams.h"
#include "runtime/text_forms.h"

#include <QBuffer>
#include <QFile>
#include <QHash>

#include <climits>
#include <cstring>

namespace {

// The 84 bytes are the 12 of the old head (type 1, partner 2, media flag 1, two colours of 4) plus
// 72 for TAddedTagData (1 flag, 7 bools, 64 extras). Exchange files rely on these sizes and
// offsets.
constexpr int kHeadBytes = 84;
constexpr int kOldHeadBytes = 12;

// b must have room for kHeadBytes. Fields go one by one to fixed little-endian offsets, so the
// stream form does not depend on struct padding or on the machine's byte order.
void packHead(const TStoredTagRec &rec, unsigned char *b)
{
    std::memset(b, 0, kHeadBytes);
    b[0] = rec.tag_type;
    qToLittleEndian<std::int16_t>(rec.partner, b + 1);
    b[3] = rec.isMediaTag ? 1 : 0;
    qToLittleEndian<std::int32_t>(rec.foreground_colour, b + 4);
    qToLittleEndian<std::int32_t>(rec.background_colour, b + 8);
    b[12] = rec.added.isTagForTagStringOnlyDisplay ? 1 : 0;
    // bools and extras are reserved and written as zeros.
}

// Reads byte 12 whatever the length of the head, so a caller that has only the 12-byte form must
// pass a buffer that is zero beyond it; the display flag then comes out false.
void unpackHead(const unsigned char *b, TStoredTagRec &rec)
{
    rec.tag_type = static_cast<TTag_OnOffUnique>(b[0]);
    rec.partner = qFromLittleEndian<std::int16_t>(b + 1);
    rec.isMediaTag = b[3] != 0;
    rec.foreground_colour = qFromLittleEndian<std::int32_t>(b + 4);
    rec.background_colour = qFromLittleEndian<std::int32_t>(b + 8);
    rec.added = TAddedTagData{};
    rec.added.isTagForTagStringOnlyDisplay = b[12] != 0;
}

// Ends an entry of a user tag file (a comma only outside double quotes).
bool endsTagEntry(char16_t c, bool utf16)
{
    switch (c) {
    case 0:
    case u'\n':
    case 12:
    case u'\r':
        return true;
    // Vertical tab and the paragraph separator end an entry only in UTF-16 text; elsewhere they
    // stay part of it.
    case 11:
    case 0x2029:
        return utf16;
    default:
        return false;
    }
}

// The line separator U+2028 ends a skipped comment line but does not split entries, which is why
// it is tested here and not in endsTagEntry.
bool endsTagLine(char16_t c, bool utf16)
{
    return endsTagEntry(c, utf16) || (utf16 && c == 0x2028);
}

// Cuts `switchText` and the quoted value after it out of line. 0 when the switch is absent,
// 1 when found (value in *value), -1 when its value has no closing quote.
int cutQuotedSwitch(QString &line, QStringView switchText, QString *value)
{
    // The search is case-sensitive, and switchText includes the leading blank and the opening
    // quote. With a three-character tag before /colour="red", the switch is found at 3, the value
    // starts at 13 and the closing quote is at 16, so 14 characters are removed and the bare tag
    // remains.
    const qsizetype at = line.indexOf(switchText);
    if (at < 0)
        return 0;
    const qsizetype start = at + switchText.size();
    const qsizetype close = line.indexOf(u'"', start);
    if (close < 0)
        return -1;
    *value = line.mid(start, close - start);
    line.remove(at, close + 1 - at);
    return 1;
}

bool cutSwitch(QString &line, QStringView switchText)
{
    const qsizetype at = line.indexOf(switchText);
    if (at < 0)
        return false;
    line.remove(at, switchText.size());
    return true;
}

QString withoutBlanks(QString s)
{
    s.remove(u' ');
    return s;
}

} // namespace

// Partner 0 is a valid index, not the -1 that means unpaired, so code that builds a new tag from
// this record has to set -1 itself.
TStoredTagRec ZeroedStoredTagRec()
{
    TStoredTagRec rec;
    rec.partner = 0;
    return rec;
}

TTagDisplayStrings StoredTagAsStringRec(const TStoredTagRec &rec)
{
    TTagDisplayStrings out;
    out.foreground_colour = rec.foreground_colour;
    out.background_colour = rec.background_colour;
    out.description = Angle_Bracketed(rec.description);
    out.tag_parts = StringArrayFromString(rec.tag, u' ');
    return out;
}

bool ReadStoredTagRec(QIODevice &s, std::int32_t version, TStoredTagRec &rec)
{
    // The zero fill supplies the bytes that a 12-byte head lacks.
    unsigned char head[kHeadBytes] = {};
    if (!lx::readBytes(s, head, version > 0 ? kHeadBytes : kOldHeadBytes))
        return false;
    // From here on rec is overwritten: if a string then fails, the caller gets false and a record
    // with the new head but incomplete strings.
    unpackHead(head, rec);
    return ReadAString(s, rec.tag) && ReadAString(s, rec.description);
}

bool SaveStoredTagRec(QIODevice &s, const TStoredTagRec &rec)
{
    unsigned char head[kHeadBytes];
    packHead(rec, head);
    return lx::writeBytes(s, head, kHeadBytes) && WriteAString(s, rec.tag) &&
           WriteAString(s, rec.description);
}

// Two 16-bit words, then the long form. The layout is the same at each list version, so no version
// is passed in.
bool ReadTranslateTagRec(QIODevice &s, TTranslateTagRec &rec)
{
    std::uint16_t shortForm = 0;
    if (!lx::readLE(s, shortForm) || !lx::readLE(s, rec.short_C1))
        return false;
    rec.short_form = shortForm;
    return ReadAString(s, rec.long_form);
}

bool SaveTranslateTagRec(QIODevice &s, const TTranslateTagRec &rec)
{
    return lx::writeLE(s, static_cast<std::uint16_t>(rec.short_form)) &&
           lx::writeLE(s, rec.short_C1) && WriteAString(s, rec.long_form);
}

std::int32_t TagColourOfName(const QString &name)
{
    // Names are compared with their blanks, so "LightPurple" does not match "Light Purple" and
    // goes to the general lookup at the end.
    const auto is = [&](QStringView n) { return name.compare(n, Qt::CaseInsensitive) == 0; };
    if (is(u"Cream"))
        return NameToWebColour(QStringLiteral("Ivory"));
    if (is(u"Dollar Green"))
        return 0xC0DCC0;
    if (is(u"Grey-Green"))
        return NameToWebColour(QStringLiteral("DarkSeaGreen"));
    if (is(u"Light Purple"))
        return NameToWebColour(QStringLiteral("Orchid"));
    if (is(u"Grey") || is(u"Dark Grey") || is(u"Medium Grey")) {
        QString n = withoutBlanks(name).toUpper();
        // Turns GREY into GRAY by replacing the letter two places after the G: DARKGREY has GREY
        // at 4, so position 6 changes and the result is DARKGRAY. The tests above guarantee that
        // GREY is found.
        n[n.indexOf(u"GREY") + 2] = u'A';
        return NameToWebColour(n);
    }
    // "Light Blue", "Sky Blue" and every other name: the name without blanks.
    return NameToWebColour(withoutBlanks(name));
}

// ---------------------------------------------------------------------------------------------

TBaseSwapList::TBaseSwapList(std::uint32_t lcid, std::uint16_t codepage)
    : LCID(lcid), Codepage(codepage)
{
}

bool TBaseSwapList::ReadFromUserSpecifiedFile(const QString &fileName)
{
    // The quote count has to start at 0 for each file, because its parity decides whether a comma
    // splits. The items are not cleared, so several files can be read into one list.
    bad_lines = 0;
    quotes = 0;
    fWrong_Format_strs = 0;
    if (!DriveAndFileExist(fileName))
        return false;
    QFile f(fileName);
    // A file that exists but cannot be opened, or that holds fewer than 2 bytes, adds nothing and
    // still returns true.
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray content = f.readAll();
        if (content.size() >= 2)
            ReadFromUserFileBytes(content);
    }
    return true;
}

void TBaseSwapList::ReadFromUserFileBytes(QByteArrayView content)
{
    // Codepage 0 falls back to 1252, the Windows Western European code page. The utf16 result
    // matters below because it widens the set of separators.
    const UserFileText decoded = DecodeUserTextFile(content, Codepage ? Codepage : 1252);
    const bool utf16 = decoded.utf16;
    const QStringView t(decoded.text);
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        for (; j < n; ++j) {
            const char16_t c = t[j].unicode();
            // An odd count means the walk is inside a quoted value, so the comma in a description
            // such as "bold, red" does not split the entry. The separators of endsTagEntry end it
            // even there.
            if (c == u'"')
                ++quotes;
            else if (endsTagEntry(c, utf16) || (c == u',' && quotes % 2 == 0))
                break;
        }
        const QStringView entry = TrimmedUserEntry(t.sliced(i, j - i));
        if (entry.startsWith(u';')) {
            // The entry may have stopped at a comma, so the rest of the comment line is skipped
            // too; otherwise "; old, new" would offer "new" as an entry.
            while (j < n && !endsTagLine(t[j].unicode(), utf16))
                ++j;
        } else if (!entry.isEmpty()) {
            AddItemFromUserLine(entry.toString());
        }
        // Takes CR LF as a single line end.
        if (j < n && t[j] == u'\r' && j + 1 < n && t[j + 1] == u'\n')
            ++j;
        i = j + 1;
    }
}

bool TBaseSwapList::LoadFromTempFile()
{
    QFile f(TempFilename());
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return false;
    // False from here means something else than false above: the list has already been cleared and
    // holds only what could be read before the failure.
    return ReadListFromStream(f);
}

bool TBaseSwapList::SavedToTempfile()
{
    // The whole list is first built in memory, so an item that fails to save leaves the existing
    // exchange file untouched.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!WriteListToStream(buffer))
        return false;
    return lx::SaveFileAtomically(TempFilename(), {QByteArrayView(buffer.data())});
}

bool TBaseSwapList::ReadListFromStream(QIODevice &s)
{
    Clear();
    std::int32_t count = 0;
    if (!lx::readLE(s, count))
        return false;
    // The sign tells the two forms apart: -3 followed by 1 announces three items at version 1,
    // while a plain 3 is followed directly by the items.
    if (count < 0) {
        if (!lx::readLE(s, fVersion))
            return false;
        // The int32 minimum has no positive count: a damaged file.
        if (count == INT32_MIN)
            return false;
        count = -count;
    }
    for (int i = 0; i < count; ++i) {
        // The blank comes first because ReadItemFromStream fills the item at index i in place.
        // When that fails, the item stays at the end of the list, filled as far as the read got.
        AddBlank();
        bool ok = false;
        // An exception from an item becomes an ordinary failure, so callers only have the result
        // to check.
        try {
            ok = ReadItemFromStream(s, i);
        } catch (...) {
            ok = false;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool TBaseSwapList::WriteListToStream(QIODevice &s)
{
    // SaveStoredTagRec writes the 84-byte head, which ReadStoredTagRec expects only at a version
    // above 0. A list still at version 0 is therefore raised to 1 before it is written.
    fVersion = std::max(fVersion, std::int32_t{1});
    if (!lx::writeLE(s, -static_cast<std::int32_t>(Count())) || !lx::writeLE(s, fVersion))
        return false;
    for (int i = 0; i < Count(); ++i) {
        bool ok = false;
        try {
            ok = SaveItemToStream(s, i);
        } catch (...) {
            ok = false;
        }
        if (!ok)
            return false;
    }
    return true;
}

void TBaseSwapList::TryToFuss(const QString &line)
{
    ++bad_lines;
    // Only the boxes stop at five; bad_lines goes on counting. Eight bad lines give a count of 8
    // and five warnings.
    if (fWrong_Format_strs >= 5)
        return;
    ++fWrong_Format_strs;
    lx::BoxRequest box;
    box.caption = lx::Res(u"_LXWarning");
    box.text = lx::FormatRes(u"_LXTagFormatWrong", {line, CurrentTagType});
    box.icon = lx::BoxIcon::Warning;
    lx::ShowBox(box);
}

// ---------------------------------------------------------------------------------------------

bool TStoredTagList::ReadItemFromStream(QIODevice &s, int index)
{
    return ReadStoredTagRec(s, fVersion, m_items[index]);
}

bool TStoredTagList::SaveItemToStream(QIODevice &s, int index) const
{
    return SaveStoredTagRec(s, m_items[index]);
}

int TBaseSwapList::CompareUnderLocale(QStringView a, QStringView b) const
{
    // The collator is set up once and kept for later comparisons, with the LCID the list has at
    // the first one.
    if (!m_collator) {
        m_collator = std::make_shared<TLocaleCollator>();
        m_collator->Configure(static_cast<std::int32_t>(LCID), false);
    }
    return m_collator->Compare(a, b);
}

int TStoredTagList::CompareWithBase(int index) const
{
    // An index out of range compares as an empty tag, because GetTagRecord then gives a zeroed
    // record.
    return CompareUnderLocale(GetTagRecord(index).tag, fTagHolder.tag);
}

TStoredTagRec TStoredTagList::GetTagRecord(int index) const
{
    return index >= 0 && index < Count() ? m_items[index] : ZeroedStoredTagRec();
}

void TStoredTagList::PutTagRecord(int index, const TStoredTagRec &rec)
{
    // An index out of range is ignored without notice, as it is in SetTagType and SetPartner.
    if (index >= 0 && index < Count())
        m_items[index] = rec;
}

void TStoredTagList::SetTagType(int index, TTag_OnOffUnique type)
{
    if (index >= 0 && index < Count())
        m_items[index].tag_type = type;
}

void TStoredTagList::SetPartner(int index, std::int16_t partner)
{
    if (index >= 0 && index < Count())
        m_items[index].partner = partner;
}

int TStoredTagList::IndexOf(const TStoredTagRec &rec) const
{
    for (int i = 0; i < Count(); ++i) {
        const TStoredTagRec &r = m_items[i];
        if (r.tag_type == rec.tag_type && r.partner == rec.partner &&
            r.isMediaTag == rec.isMediaTag && r.tag == rec.tag &&
            r.description == rec.description && r.foreground_colour == rec.foreground_colour &&
            r.background_colour == rec.background_colour)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------

TTagsToKeepList::TTagsToKeepList(std::uint32_t lcid, std::uint16_t codepage)
    : TStoredTagList(lcid, codepage)
{
    CurrentTagType = lx::Res(u"_LXTags");
}

QString TTagsToKeepList::TempFilename() const
{
    return my_temp_path + QStringLiteral("tags_to_keep.dat");
}

void TTagsToKeepList::AddItemFromUserLine(const QString &userLine)
{
    QString line = userLine;
    TStoredTagRec rec;
    // rec starts as unique_tag with partner -1, and CheckTagPartners fills only partners that are
    // still -1. The style's tag colours stay unless a colour switch replaces them.
    rec.foreground_colour = ColourAsBGR(GetABaseTMSTextColour_TAGS(Global_TMSStyle));
    rec.background_colour = ColourAsBGR(GetABaseTMSBackgroundColour_TAGS(Global_TMSStyle));

    // Both spellings are cut out in turn; if a line has both, /color is handled last and decides.
    // A missing closing quote rejects the whole entry.
    for (const QStringView sw : {QStringView(u" /colour=\""), QStringView(u" /color=\"")}) {
        QString value;
        const int found = cutQuotedSwitch(line, sw, &value);
        if (found < 0) {
            ++bad_lines;
            return;
        }
        if (found == 0)
            continue;
        // Upper case lets "on" match however it was typed. RED ON YELLOW has " ON " at 3, so the
        // text colour is the first 3 characters and the background colour starts at 7.
        value = value.toUpper();
        const qsizetype on = value.indexOf(u" ON ");
        if (on >= 0) {
            rec.foreground_colour = TagColourOfName(value.left(on).trimmed());
            rec.background_colour = TagColourOfName(value.mid(on + 4).trimmed());
        } else {
            rec.foreground_colour = TagColourOfName(value);
            rec.background_colour = ColourAsBGR(GetABaseTMSBackgroundColour(Global_TMSStyle));
        }
        // Equal colours would make the tag unreadable, so black on white is used instead.
        if (rec.foreground_colour == rec.background_colour) {
            rec.foreground_colour = 0;
            rec.background_colour = 0xFFFFFF;
        }
    }
    QString description;
    const int found = cutQuotedSwitch(line, u" /description \"", &description);
    if (found < 0) {
        ++bad_lines;
        return;
    }
    if (found > 0)
        rec.description = description;
    if (cutSwitch(line, u" /play media"))
        rec.isMediaTag = true;
    if (cutSwitch(line, u" /tagstring_only"))
        rec.added.isTagForTagStringOnlyDisplay = true;

    // Two brackets with a name between them need at least 3 characters. Shorter text is dropped
    // without being counted as bad.
    if (line.size() < 3)
        return;
    // Text without both brackets counts as a bad line even if the user then agrees to include it.
    // When error messages are off, nobody is asked and the entry is dropped.
    if (!line.startsWith(u'<') || !line.endsWith(u'>')) {
        ++bad_lines;
        if (Global_run_without_error_messages)
            return;
        if (!lx::OKToDoX(nullptr, lx::FormatRes(u"_LXIncludeXQ", {line}), 1850))
            return;
    }
    rec.tag = line;
    m_items.append(rec);
}

bool TTagsToKeepList::ReadFromUserSpecifiedFile(const QString &fileName)
{
    // Pairing waits until the whole file is in, since a partner may stand on a later line. It
    // covers the full list, items from before this read included.
    const bool exists = TBaseSwapList::ReadFromUserSpecifiedFile(fileName);
    CheckTagPartners();
    return exists;
}

void TTagsToKeepList::CheckTagPartners()
{
    const int n = Count();
    // Items by key, in list order: the first match of an item is the first item of its key.
    QHash<QString, QList<int>> byKey;
    for (int i = 0; i < n; ++i) {
        // An opening tag and its closing tag get the same key once the slash is gone, so only
        // items within one group need comparing.
        QString key = m_items[i].tag;
        key.remove(u' ').remove(u'*').remove(u'/');
        byKey[key].append(i);
    }
    const auto typeOf = [&](int k) { return m_items[k].tag.contains(u'/') ? off_tag : on_tag; };
    ThrottledYield yield;
    for (const QList<int> &group : std::as_const(byKey)) {
        if (group.size() < 2)
            continue; // an item alone keeps its type
        for (const int i : group) {
            yield();
            m_items[i].tag_type = typeOf(i);
            for (const int j : group) {
                if (j == i)
                    continue;
                // The type of j is set before the comparison because the outer loop may not have
                // reached j yet. Its earlier type, such as unique_tag, would otherwise pass for
                // the opposite of i.
                m_items[j].tag_type = typeOf(j);
                if (m_items[j].tag_type == m_items[i].tag_type)
                    continue;
                // A partner once set is kept, so links need not be mutual. With opening, closing
                // and opening forms of one tag at 0, 1 and 2, items 0 and 1 point at each other,
                // and item 2 points at 1 while 1 keeps 0.
                if (m_items[i].partner == -1)
                    m_items[i].partner = static_cast<std::int16_t>(j);
                if (m_items[j].partner == -1)
                    m_items[j].partner = static_cast<std::int16_t>(i);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

TTagsToDeleteList::TTagsToDeleteList(std::uint32_t lcid, std::uint16_t codepage)
    : TStoredTagList(lcid, codepage)
{
    CurrentTagType = lx::Res(u"_LXTags");
}

QString TTagsToDeleteList::TempFilename() const
{
    return my_temp_path + QStringLiteral("tags_to_exclude.dat");
}

void TTagsToDeleteList::AddItemFromUserLine(const QString &userLine)
{
    TStoredTagRec rec = ZeroedStoredTagRec();
    // One exclude item stands for a whole section, from its on tag to its off tag, so it has no
    // partner.
    rec.tag_type = on_middle_and_off_again_tag;
    rec.partner = -1;
    rec.tag = userLine;
    if (!userLine.contains(u'/')) {
        ++bad_lines;
        return;
    }
    QString line = userLine;
    QString description;
    const int found = cutQuotedSwitch(line, u" /description \"", &description);
    if (found < 0) {
        ++bad_lines;
        return;
    }
    if (found > 0) {
        rec.description = description;
        // Replaces the full line stored above with what is left after the description is cut out;
        // trimming removes blanks left at the ends.
        rec.tag = line.trimmed();
    }
    m_items.append(rec);
}

// ---------------------------------------------------------------------------------------------

TTagsToTranslateList::TTagsToTranslateList(std::uint32_t lcid, std::uint16_t codepage)
    : TBaseSwapList(lcid, codepage)
{
    CurrentTagType = lx::Res(u"_LXCharacterEntities");
}

QString TTagsToTranslateList::TempFilename() const
{
    return my_temp_path + QStringLiteral("entity_tags.dat");
}

bool TTagsToTranslateList::ReadItemFromStream(QIODevice &s, int index)
{
    // fVersion plays no part here, unlike in TStoredTagList, as entity items have a single layout.
    return ReadTranslateTagRec(s, m_items[index]);
}

bool TTagsToTranslateList::SaveItemToStream(QIODevice &s, int index) const
{
    return SaveTranslateTagRec(s, m_items[index]);
}

int TTagsToTranslateList::CompareWithBase(int index) const
{
    return CompareUnderLocale(GetTranslateRecord(index).long_form, fbasedata.long_form);
}

TTranslateTagRec TTagsToTranslateList::GetTranslateRecord(int index) const
{
    // Out of range gives an empty record, so CompareWithBase then compares an empty long form.
    return index >= 0 && index < Count() ? m_items[index] : TTranslateTagRec{};
}

int TTagsToTranslateList::IndexOf(const TTranslateTagRec &rec) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i] == rec)
            return i;
    return -1;
}

void TTagsToTranslateList::AddItemFromUserLine(const QString &line)
{
    // The long form, one blank, then the character itself or a number form ("#233", "{x41}").
    // A line without a blank, or whose character lies above U+FFFF (one code unit holds no
    // such character), is refused.
    const qsizetype blank = line.indexOf(u' ');
    // A blank at position 0 would leave the long form empty, and a blank at the end would leave no
    // character to read at blank + 1.
    if (line.size() < 2 || blank < 1 || blank + 1 >= line.size()) {
        TryToFuss(line);
        return;
    }
    TTranslateTagRec rec;
    rec.long_form = line.left(blank);
    const QChar c = line[blank + 1];
    // A hash or brace opens a number form only when something follows it. As the last character of
    // the line it stands for itself, so an entity for the hash sign can be written plainly.
    if (!IsHashOrBrace(c) || blank + 2 == line.size()) {
        if (c.isSurrogate()) {
            TryToFuss(line);
            return;
        }
        rec.short_form = c.unicode();
    } else {
        const std::int64_t value = MyFormatValidNumberStr(QStringView(line).sliced(blank + 1));
        // Checked before the cast, which would silently drop the high bits: 0x10041 would turn
        // into 0x41, the letter A. The form #233 passes and gives 0xE9.
        if (value < 0 || value > 0xFFFF) {
            TryToFuss(line);
            return;
        }
        rec.short_form = static_cast<char16_t>(value);
    }
    // short_form is within 0 to 0xFFFF on both paths, so it can index the table by code unit. The
    // word is looked up under this list's LCID and saved with the item, so a list loaded from the
    // exchange file keeps the writer's value.
    rec.short_C1 = lx::text::CharTypesOfLocale(LCID)[rec.short_form];
    m_items.append(rec);
}

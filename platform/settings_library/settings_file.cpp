/*
 * Turns the persistent settings, and separately a list of favourite languages, into checksummed
 * binary files and back. Saving builds a payload with QDataStream, puts a 20-byte header before it
 * and writes the result through a temporary file. Loading checks the header, then reads the
 * payload over a full set of defaults, so settings that an older file lacks keep their default.
 * The payload has no field names: its meaning rests on order alone, which the visit functions
 * share between Writer and Reader. Blocks added later are read only while bytes remain.
 */
#include "platform/settings_library/settings_file.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <zlib.h>

namespace lxsettings {
namespace {

constexpr char kMagic[8] = {'L', 'X', 'P', 'I', 'V', 'O', 'T', 'S'};
constexpr char kLanguagesMagic[8] = {'L', 'X', 'L', 'A', 'N', 'G', 'S', '1'};
constexpr int kHeaderSize = 20; // magic, version, payload length, CRC-32

// Virtual-key codes and modifier bits of the 16-bit shortcut words.
constexpr std::uint16_t kShift = 8192;
constexpr std::uint16_t kCtrl = 16384;
// The three modifier bits lie above the low byte that holds the key, so they combine by OR: Ctrl
// with N is 0x4000 | 0x4E = 0x404E.
constexpr std::uint16_t kAlt = 32768;
// Function keys are numbered from 1: vkF(1) is 0x70 and vkF(10) is 0x79.
constexpr std::uint16_t vkF(int n)
{
    return static_cast<std::uint16_t>(0x70 + n - 1);
}
// Takes capital letters and digits only, as their character codes equal their virtual-key codes; a
// small letter would give the code of another key.
constexpr std::uint16_t key(char c)
{
    return static_cast<std::uint16_t>(c);
}

struct DefaultShortcut
{
    // Index into the shortcut table, and so also the position of the entry in the stored file.
    int tag;
    std::uint16_t shortcut;
};

// The shortcuts of the main menu as it ships.
constexpr DefaultShortcut kDefaultShortcuts[] = {
    {8, kCtrl | key('N')},
    {3, kCtrl | key('O')},
    {26, kCtrl | key('W')},
    {1, kCtrl | vkF(2)},
    {4, kCtrl | key('P')},
    {5, vkF(3)},
    {95, kCtrl | key('M')},
    {91, kAlt | key('X')},
    {82, kCtrl | key('U')},
    {22, kCtrl | key('C')},
    {19, vkF(4)},
    {20, kCtrl | vkF(4)},
    {18, kAlt | vkF(5)},
    {167, kShift | kAlt | vkF(5)},
    {153, kShift | kCtrl | vkF(5)},
    {10, vkF(6)},
    {97, kCtrl | vkF(6)},
    {98, kShift | kCtrl | vkF(6)},
    {11, kCtrl | key('Z')},
    {170, kCtrl | key('F')},
    {16, kCtrl | vkF(3)},
    {40, vkF(7)},
    {9, kCtrl | key('1')},
    {29, kCtrl | key('L')},
    {30, vkF(8)},
    {31, kCtrl | vkF(8)},
    {199, kShift | kCtrl | vkF(8)},
    {200, kCtrl | kAlt | vkF(8)},
    {32, kShift | kCtrl | vkF(8)},
    {33, vkF(5)},
    {34, vkF(10)},
    {180, kCtrl | kAlt | key('E')},
    {69, vkF(11)},
    {144, vkF(1)},
    {145, vkF(9)},
};

// Items checked in the main menu as it ships: "default" numbers, "type-in", "Ctrl required".
constexpr int kDefaultChecked[] = {108, 176, 185};

// Copies at most N - 1 units and writes no terminator, so the field must be zeroed beforehand.
// With N = 4, "Arial" is stored as "Ari" and the last unit stays 0.
template <std::size_t N> void putText(char16_t (&field)[N], const char16_t *text)
{
    const std::size_t n = std::char_traits<char16_t>::length(text);
    std::memcpy(field, text, std::min(n, N - 1) * sizeof(char16_t));
}

// Lowest byte first whatever the machine's own order: 0x01020304 is appended as 04 03 02 01.
void putUint32(QByteArray &bytes, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller must make sure that four bytes exist from at onwards; checkHeader() does so by
// testing the file size first.
std::uint32_t getUint32(const QByteArray &bytes, int at)
{
    std::uint32_t v = 0;
    // The step through unsigned char prevents sign extension: a byte 0x80 would otherwise become
    // 0xFFFFFF80 and set the bits of all higher bytes.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

std::uint32_t crcOf(const char *data, qsizetype size)
{
    return static_cast<std::uint32_t>(crc32(
        crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data), static_cast<uInt>(size)));
}

// A short read counts as failure, although part of the target may already have been overwritten.
bool readRaw(QDataStream &ds, void *to, int size)
{
    return ds.readRawData(static_cast<char *>(to), size) == size;
}

// The stream form of the settings added in version 2: numbers little-endian, flags one byte,
// records as their bytes, texts and lists as QDataStream writes them.
class Writer
{
public:
    explicit Writer(QDataStream &ds) : m_ds(ds) {}
    void operator()(const bool &v) { m_ds << quint8(v ? 1 : 0); }
    void operator()(const std::uint8_t &v) { m_ds << quint8(v); }
    void operator()(const std::int32_t &v) { m_ds << qint32(v); }
    void operator()(const std::uint32_t &v) { m_ds << quint32(v); }
    void operator()(const std::uint64_t &v) { m_ds << quint64(v); }
    void operator()(const QString &v) { m_ds << v; }
    // No element count is written, so N is part of the file format: changing the size of a stored
    // array shifts everything that follows it.
    template <typename T, std::size_t N> void operator()(const std::array<T, N> &a)
    {
        for (const T &v : a)
            (*this)(v);
    }
    void operator()(const QList<Tfixed_lang_details32> &list)
    {
        // The count comes first because, unlike an array, the list has no length that Reader could
        // know beforehand.
        m_ds << qint32(list.size());
        for (const auto &rec : list)
            (*this)(rec);
    }
    // Stores the record exactly as it lies in memory, padding included, so its size and member
    // layout are part of the file format. A std::array may also meet this constraint, but the
    // array overload is more specialised and wins, so arrays go element by element.
    template <typename T>
    requires std::is_class_v<T> && std::is_trivially_copyable_v<T>
    void operator()(const T &rec)
    {
        m_ds.writeRawData(reinterpret_cast<const char *>(&rec), sizeof rec);
    }

private:
    QDataStream &m_ds;
};

// Counterpart of Writer: each overload must consume exactly the bytes that Writer's overload for
// the same type produces. Failures do not stop the visit; they collect in m_ok and in the stream's
// status, and the caller asks ok() afterwards and drops the values read.
class Reader
{
public:
    explicit Reader(QDataStream &ds) : m_ds(ds) {}
    bool ok() const { return m_ok && m_ds.status() == QDataStream::Ok; }
    void operator()(bool &v)
    {
        quint8 b = 0;
        m_ds >> b;
        // Any byte other than 0 counts as true, so the bool holds a proper value whatever the file
        // contains.
        v = b != 0;
    }
    void operator()(std::uint8_t &v)
    {
        quint8 b = 0;
        m_ds >> b;
        v = b;
    }
    void operator()(std::int32_t &v)
    {
        qint32 n = 0;
        m_ds >> n;
        v = n;
    }
    void operator()(std::uint32_t &v)
    {
        quint32 n = 0;
        m_ds >> n;
        v = n;
    }
    void operator()(std::uint64_t &v)
    {
        quint64 n = 0;
        m_ds >> n;
        v = n;
    }
    void operator()(QString &v) { m_ds >> v; }
    template <typename T, std::size_t N> void operator()(std::array<T, N> &a)
    {
        for (T &v : a)
            (*this)(v);
    }
    void operator()(QList<Tfixed_lang_details32> &list)
    {
        qint32 n = 0;
        m_ds >> n;
        list.clear();
        // The count is checked before anything is appended, so a damaged value such as -1 or
        // 2000000000 fails here instead of driving the loop.
        if (n < 0 || n > kMaxFavouriteLanguages) {
            m_ok = false;
            return;
        }
        // ok() in the condition ends the loop at the first record that cannot be read in full.
        for (qint32 i = 0; i < n && ok(); ++i) {
            Tfixed_lang_details32 rec{};
            (*this)(rec);
            list.append(rec);
        }
    }
    template <typename T>
    requires std::is_class_v<T> && std::is_trivially_copyable_v<T>
    void operator()(T &rec)
    {
        // After a refused list count the position in the stream means nothing, so raw records are
        // no longer read.
        if (m_ok)
            m_ok = readRaw(m_ds, &rec, sizeof rec);
    }

private:
    QDataStream &m_ds;
    bool m_ok = true;
};

// Every setting added in version 2, in the order of the file.
template <typename S, typename F> void visitVersion2(S &s, F &&f)
{
    // Saving and loading both run through this one list, which keeps their order the same. Fields
    // must not be inserted, removed or moved here: files already written would be read shifted
    // from that point on. A new setting goes into a further block visited after the last one.
    f(s.tagsWanted);
    f(s.tagsExcludeWanted);
    f(s.tagsTranslateWanted);
    f(s.tagModified);
    f(s.tagsExcludeModified);
    f(s.tagTranslateModified);
    f(s.listsLoaded);
    f(s.conc);
    f(s.colourPercentages);
    f(s.percentageColours);
    f(s.salienta);
    f(s.salientaDatabase);
    f(s.timeline);
    f(s.sortPreferences);
    f(s.plot);
    f(s.fastMinimalProcessing);
    f(s.wordsPerMillion);
    f(s.procedureSwitches);
    f(s.useUserFilter);
    f(s.userFilterFile);
    f(s.cutLowerCaseWords);
    f(s.exactWordLength);
    f(s.lemmaHeadWordFreqOnly);
    f(s.lemmaOmitHeadWord);
    f(s.ignoreTagsSpan);
    f(s.vocablerClusterTag);
    f(s.customDeadKeyList);
    f(s.keyboardChoice);
    f(s.openAndSaveDialogOption);
    f(s.columnsHidden);
    f(s.baseHeadingsWidth);
    f(s.printerPrefs);
    f(s.printerRec);
    f(s.timesEndOfTextHeaderCut);
    f(s.endOfDocHeader);
    f(s.movingWindow);
    f(s.consistency);
    f(s.rulerFeatures);
    f(s.dispersionDivisions);
    f(s.vocabler);
    f(s.vocablerIndex);
    f(s.tagPreferences);
    f(s.noPromptAfterSort);
    f(s.lastMainFile);
    f(s.lastOpenedFolder);
    f(s.alteredByTool);
    f(s.favourites);
    f(s.textSelectingWithin);
    f(s.selectWithinContexts);
    f(s.cutStartOfTextLine);
}

// Settings appended to version 2 later; a store written before them ends here.
template <typename S, typename F> void visitVersion2Tail(S &s, F &&f)
{
    // A file may end before this block but not inside it: once one byte follows the previous
    // block, the whole of this one is expected. A later setting therefore cannot simply join an
    // existing block.
    f(s.convertTextFileOptions);
    f(s.textSelectingBetween);
    f(s.selectBetweenCriteria);
}

// Settings appended after that tail; a store written before them ends there.
template <typename S, typename F> void visitVersion2Tail2(S &s, F &&f)
{
    // As the blocks carry no marks, this one can only be recognised by its place, so a file that
    // holds it must hold the tail before it too.
    f(s.newChoiceOfTextFiles);
    f(s.newChoiceOfTextFilesToldTools);
    f(s.concContextWordMarker);
    f(s.concSearchWordMarker);
}

// Settings appended after the second tail; a store written before them ends there.
template <typename S, typename F> void visitVersion2Tail3(S &s, F &&f)
{
    f(s.listFilenames);
    f(s.versionInfo);
}

// Settings appended after the third tail; a store written before them ends there.
template <typename S, typename F> void visitVersion2Tail4(S &s, F &&f)
{
    f(s.randomising);
    f(s.randomRange);
    f(s.removeDuplicatesAutomatically);
    f(s.saveFilenamesAfterProcessing);
}

// Settings appended after the fourth tail; a store written before them ends there.
template <typename S, typename F> void visitVersion2Tail5(S &s, F &&f)
{
    f(s.collocateScript);
    f(s.mutualChecks);
}

// The word-handling colours, appended after the fifth tail in a block of their own.
template <typename S, typename F> void visitVersion2TailWordColours(S &s, F &&f)
{
    // Joined to the fifth tail, these two would make a file that ends after mutualChecks count as
    // damaged; in a separate block they just keep their defaults there.
    f(s.wordHandling1);
    f(s.wordHandling4);
}

// The characters of an exported concordance line, appended after the word-handling colours.
template <typename S, typename F> void visitVersion2TailConcExport(S &s, F &&f)
{
    // ParseSettings() expects the stream to end after this block, so a block added behind it needs
    // a visit both there and in SerialiseSettings(), at the same place in the order.
    f(s.concCharactersForTextOnly);
}

// Copied bytewise, so the offset need not be aligned for the type. The caller must keep at + 4
// within the block.
void putInt32At(std::uint8_t *bytes, int at, std::int32_t v)
{
    std::memcpy(bytes + at, &v, sizeof v);
}

void putFloatAt(std::uint8_t *bytes, int at, float v)
{
    std::memcpy(bytes + at, &v, sizeof v);
}

// The length and the checksum cover the payload only: 100 bytes of payload give a file of 120
// bytes with 100 in its length field.
QByteArray withHeader(const char (&magic)[8], std::uint32_t version, const QByteArray &payload)
{
    QByteArray file(magic, 8);
    putUint32(file, version);
    putUint32(file, static_cast<std::uint32_t>(payload.size()));
    putUint32(file, crcOf(payload.constData(), payload.size()));
    file += payload;
    return file;
}

// Checks magic, length and CRC-32; gives the version and the payload (a view into file).
bool checkHeader(const QByteArray &file, const char (&magic)[8], std::uint32_t *version,
                 QByteArray *payload, QString *why)
{
    // Must come first, since the comparisons and getUint32() calls below read up to byte 19.
    if (file.size() < kHeaderSize) {
        *why = file.isEmpty() ? QStringLiteral("empty") : QStringLiteral("truncated header");
        return false;
    }
    if (std::memcmp(file.constData(), magic, sizeof magic) != 0) {
        *why = QStringLiteral("not a settings file");
        return false;
    }
    *version = getUint32(file, 8);
    // The header holds the magic in bytes 0 to 7, the version at 8, the length at 12 and the
    // checksum at 16; the payload starts at 20.
    const std::uint32_t length = getUint32(file, 12);
    // The length has to match exactly, so both a cut file and one with extra bytes at the end are
    // refused before the checksum is computed.
    if (length != static_cast<std::uint32_t>(file.size() - kHeaderSize)) {
        *why = QStringLiteral("length %1 does not match the file").arg(length);
        return false;
    }
    const char *data = file.constData() + kHeaderSize;
    if (getUint32(file, 16) != crcOf(data, length)) {
        *why = QStringLiteral("checksum mismatch");
        return false;
    }
    *payload = QByteArray::fromRawData(data, length);
    return true;
}

// A field read as raw bytes may hold no zero at all, and code looking for its end would run past
// it. Forcing the last unit to 0 costs at most one character.
template <std::size_t N> void terminate(char16_t (&field)[N])
{
    field[N - 1] = 0;
}

// Values a damaged or hand-edited file could hold that no caller expects.
void normalise(PersistentSettings *s)
{
    // Values out of range are replaced one at a time rather than failing the load, so the other
    // settings of the file survive.
    if (s->tmsStyle > 12)
        s->tmsStyle = 0;
    if (s->helpAccessMode < 0 || s->helpAccessMode > 1)
        s->helpAccessMode = 0;
    if (s->ansiCodePage <= 0 || s->ansiCodePage > 65535)
        s->ansiCodePage = 1252;
    // Any non-zero byte becomes 1, the value that DefaultSettings() uses for a checked item.
    for (auto &c : s->checks.checked)
        c = c ? 1 : 0;
    for (auto &p : s->popup)
        p = p ? 1 : 0;
    // Keeps the low 24 bits, one byte for each colour part: 0x12FF7F7F becomes 0xFF7F7F.
    for (auto &c : s->percentageColours)
        c &= 0xFFFFFFu;
    for (auto &lang : s->favourites) {
        terminate(lang.name);
        terminate(lang.mid_word_chars);
        terminate(lang.font.name);
    }
}

} // namespace

TTextsett_rec32 DefaultTextSettings()
{
    // Starts zeroed, which putText() relies on for its terminators; only members with another
    // default are set below.
    TTextsett_rec32 t{};
    t.lang.preference = 3;
    t.lang.lcid = 1033;
    t.lang.code_page = 1252;
    putText(t.lang.mid_word_chars, u"'");
    t.lang.font.size = 10;
    putText(t.lang.font.name, u"Arial");
    putText(t.lang.name, u"English");
    // 8-bit and UTF-8 texts become UTF-16 in memory, so that letters outside the 8-bit code
    // page stay letters.
    t.unicode_conversion = 1;
    return t;
}

// Also the base that ParseSettings() reads into, so a default changed here also changes what older
// files, which end before that setting, load as.
PersistentSettings DefaultSettings()
{
    PersistentSettings s;
    s.text = DefaultTextSettings();
    // Tags that the table does not list are left as PersistentSettings initialises them.
    for (const DefaultShortcut &d : kDefaultShortcuts)
        s.shortcuts.shortcut[d.tag] = d.shortcut;
    for (int tag : kDefaultChecked)
        s.checks.checked[tag] = 1;

    TConcSettingsRec32 &c = s.conc;
    c.entries_wanted_per_sw = 100000;
    c.collocate_horizons[0] = c.collocate_horizons[1] = 5;
    c.context_horizons[0] = c.context_horizons[1] = 5;
    c.cluster_window_left = c.cluster_window_right = 5;
    c.min_collocate_length = 1;
    c.characters_to_save_on_disk = 1000;
    c.min_collocate_frequency = 1;
    c.min_cluster_length = 2;
    c.max_cluster_length = 4;
    c.saved_layout_level = 3;
    c.min_collocate_texts = 1;
    c.tag_distance = 100;
    c.lines_own_paired_tag_flag = 1;
    c.allowed_last_word_gap = -1;

    // Whole percentages from white (0) to red (100).
    for (int p = 0; p <= 100; ++p) {
        // Adding 50 before dividing by 100 rounds to the nearest whole number. For p = 50, (12750
        // + 50) / 100 is 128, so gb is 127 and the colour 0xFF7F7F; p = 0 gives 0xFFFFFF and p =
        // 100 gives 0xFF0000.
        const auto gb = static_cast<TLXColour>(255 - (255 * p + 50) / 100);
        s.percentageColours[static_cast<std::size_t>(p)] = 0xFF0000u | gb << 8 | gb;
    }

    for (auto &k : s.salienta) {
        // This record is a plain block of bytes with named offsets, so each value must be written
        // with the width that its place has.
        putInt32At(k.bytes, lxsalsett::SettingsVersion, 7);
        putFloatAt(k.bytes, lxsalsett::MaxP, 0.000001f);
        // A 16-bit value with a copy of its own: putInt32At() would write four bytes and overwrite
        // the two behind it.
        const std::int16_t minFreq = 3;
        std::memcpy(k.bytes + lxsalsett::MinFreq, &minFreq, sizeof minFreq);
        putInt32At(k.bytes, lxsalsett::MaxWanted, 500);
    }

    TSalienta_Database_settings &db = s.salientaDatabase;
    db.min_texts_key_key = 5;
    db.min_shared_texts = 5;
    db.min_key_words_per_text = 10;
    db.min_overlap_percent = 50;
    db.max_follow_ups = 100;
    db.max_associates = 100;

    s.timeline.min_periods = 1;
    s.timeline.compute = 1;
    for (auto &segment : s.sortPreferences.segments)
        segment = -1;
    putInt32At(s.plot.bytes, lxplotsett::ContextChars, 80);
    putInt32At(s.plot.bytes, lxplotsett::ContextMaxLines, 1000);

    s.ignoreTagsSpan = 1000;
    s.baseHeadingsWidth.fill(150);
    s.printerPrefs.scale = 1.0f;
    s.movingWindow.window_size = 1000;
    s.movingWindow.word_count = 50;
    s.movingWindow.step = 100;
    s.consistency.min_overall_frequency = 1;
    s.consistency.min_individual_frequency = 1;
    s.consistency.min_word_lists = 2;
    s.rulerFeatures.divisions = 8;
    s.rulerFeatures.ruler_colour = 0x808080u;
    s.rulerFeatures.cloud_words = 100;
    s.dispersionDivisions = 8;
    for (auto &rec : s.wordHandling1)
        std::fill(std::begin(rec.colour), std::end(rec.colour), lxwordcolour::StyleOwn);
    for (auto &rec : s.wordHandling4)
        for (auto &kind : rec.colour)
            std::fill(std::begin(kind), std::end(kind), lxwordcolour::StyleOwn);

    TCollocateScriptSettings &script = s.collocateScript;
    // The largest 32-bit number works as "no upper limit", because no std::int32_t count can
    // exceed it.
    script.max_word_length = script.max_word_frequency = script.max_texts =
        script.max_collocate_frequency = script.max_collocates =
            std::numeric_limits<std::int32_t>::max();

    TVocabler_settings_rec &v = s.vocabler;
    v.sttr_basis = 1000;
    v.min_texts = 1;
    v.max_freq = std::numeric_limits<std::int32_t>::max();
    v.min_freq = 1;
    v.min_word_length = 1;
    v.max_word_length = 50;
    putInt32At(s.vocablerIndex.bytes, lxindexsett::RelationshipSpan, 5);
    putInt32At(s.vocablerIndex.bytes, lxindexsett::ClusterSizeFrom, 2);
    putInt32At(s.vocablerIndex.bytes, lxindexsett::ClusterSizeTo, 5);
    return s;
}

namespace {

// The part that files of both versions begin with. ParseSettings() reads it back step by step in
// the same order, so a change here has to be made there too and would make existing files
// unreadable.
QByteArray payloadVersion1(const PersistentSettings &s)
{
    QByteArray payload;
    {
        QDataStream ds(&payload, QIODevice::WriteOnly);
        ds.setByteOrder(QDataStream::LittleEndian);
        // Pins the encoding of QString, so that files stay the same when the program runs with a
        // newer Qt.
        ds.setVersion(QDataStream::Qt_6_4);
        // The casts fix how many bytes each value takes, independently of the member's type in
        // PersistentSettings.
        ds << quint8(s.logging ? 1 : 0) << s.logFile << s.helpFile << qint32(s.helpAccessMode)
           << qint32(s.ansiCodePage) << quint8(s.tmsStyle);
        ds.writeRawData(reinterpret_cast<const char *>(&s.text), sizeof s.text);
        for (int t = 0; t < kTools; ++t) {
            ds << quint32(s.lemma[t]) << quint32(s.stop[t]);
            ds.writeRawData(reinterpret_cast<const char *>(&s.match[t]), sizeof s.match[t]);
            ds << s.defaultFolders[t];
        }
        ds.writeRawData(reinterpret_cast<const char *>(&s.checks), sizeof s.checks);
        for (int tag = 0; tag < kMenuTags; ++tag)
            ds << quint16(s.shortcuts.shortcut[tag]);
        // Written as one run of bytes, one for each tag, so popup must hold at least kMenuTags of
        // them.
        ds.writeRawData(reinterpret_cast<const char *>(s.popup.data()), kMenuTags);
    }
    return payload;
}

} // namespace

// Leaves out everything that the visit functions cover; when such a file is parsed, those settings
// come back as defaults.
QByteArray SerialiseSettingsVersion1(const PersistentSettings &s)
{
    return withHeader(kMagic, 1, payloadVersion1(s));
}

QByteArray SerialiseSettings(const PersistentSettings &s)
{
    QByteArray payload = payloadVersion1(s);
    {
        // Append keeps the version 1 part already in payload; opened with WriteOnly alone, the
        // buffer would be emptied first.
        QDataStream ds(&payload, QIODevice::WriteOnly | QIODevice::Append);
        ds.setByteOrder(QDataStream::LittleEndian);
        ds.setVersion(QDataStream::Qt_6_4);
        // The blocks must follow each other in the order in which ParseSettings() reads them, with
        // none left out, since a reader tells them apart by position only.
        visitVersion2(s, Writer{ds});
        visitVersion2Tail(s, Writer{ds});
        visitVersion2Tail2(s, Writer{ds});
        visitVersion2Tail3(s, Writer{ds});
        visitVersion2Tail4(s, Writer{ds});
        visitVersion2Tail5(s, Writer{ds});
        visitVersion2TailWordColours(s, Writer{ds});
        visitVersion2TailConcExport(s, Writer{ds});
    }
    return withHeader(kMagic, kSettingsFileVersion, payload);
}

// Reads into a local copy and moves it to out only at the end, so after a failure out is unchanged
// and why says what was wrong.
bool ParseSettings(const QByteArray &file, PersistentSettings *out, QString *why)
{
    std::uint32_t version = 0;
    // A view into file without a copy; file outlives it, as both are used only within this call.
    QByteArray body;
    if (!checkHeader(file, kMagic, &version, &body, why))
        return false;
    // A newer version is refused rather than read in part, because its layout is not known here.
    if (version < 1 || version > kSettingsFileVersion) {
        *why =
            QStringLiteral("version %1, expected 1 to %2").arg(version).arg(kSettingsFileVersion);
        return false;
    }

    // Settings the file's version does not hold keep their defaults.
    PersistentSettings s = DefaultSettings();
    QDataStream ds(body);
    ds.setByteOrder(QDataStream::LittleEndian);
    ds.setVersion(QDataStream::Qt_6_4);
    quint8 logging = 0;
    qint32 helpMode = 0;
    qint32 ansi = 0;
    quint8 style = 0;
    ds >> logging >> s.logFile >> s.helpFile >> helpMode >> ansi >> style;
    // From here on ok joins the raw reads, while failures of the >> operators stay in the stream's
    // status; both are tested together at the end.
    bool ok = readRaw(ds, &s.text, sizeof s.text);
    for (int t = 0; ok && t < kTools; ++t) {
        quint32 lemma = 0;
        quint32 stop = 0;
        ds >> lemma >> stop;
        s.lemma[t] = lemma;
        s.stop[t] = stop;
        ok = readRaw(ds, &s.match[t], sizeof s.match[t]);
        ds >> s.defaultFolders[t];
    }
    ok = ok && readRaw(ds, &s.checks, sizeof s.checks);
    for (int tag = 0; ok && tag < kMenuTags; ++tag) {
        quint16 sc = 0;
        ds >> sc;
        s.shortcuts.shortcut[tag] = sc;
    }
    ok = ok && readRaw(ds, s.popup.data(), kMenuTags);
    // A version 1 file must end at this point; if bytes remain, the atEnd() test below refuses it.
    if (ok && version >= 2) {
        Reader reader(ds);
        visitVersion2(s, reader);
        // Each later block is read only if bytes are left. A file that ends after the second tail
        // gets the first two tails; atEnd() is then true, all further blocks are skipped and their
        // settings keep the defaults. One that ends inside a block fails in the reader instead.
        if (reader.ok() && !ds.atEnd())
            visitVersion2Tail(s, reader);
        if (reader.ok() && !ds.atEnd())
            visitVersion2Tail2(s, reader);
        if (reader.ok() && !ds.atEnd())
            visitVersion2Tail3(s, reader);
        if (reader.ok() && !ds.atEnd())
            visitVersion2Tail4(s, reader);
        if (reader.ok() && !ds.atEnd())
            visitVersion2Tail5(s, reader);
        if (reader.ok() && !ds.atEnd())
            visitVersion2TailWordColours(s, reader);
        if (reader.ok() && !ds.atEnd())
            visitVersion2TailConcExport(s, reader);
        ok = reader.ok();
    }
    // Bytes left over are as bad as missing ones: they show that the contents do not have the
    // layout just read, even though the checksum matched.
    if (!ok || ds.status() != QDataStream::Ok || !ds.atEnd()) {
        *why = QStringLiteral("damaged contents");
        return false;
    }
    s.logging = logging != 0;
    s.helpAccessMode = helpMode;
    s.ansiCodePage = ansi;
    s.tmsStyle = style;
    // Comes after the assignments above, since it checks the help mode, code page and style that
    // they store.
    normalise(&s);
    *out = std::move(s);
    return true;
}

// Returns a full set of settings in every case. An empty why means that the file was loaded or
// does not exist yet; otherwise the defaults are returned and why gives the reason.
PersistentSettings LoadSettingsFile(const QString &path, QString *why)
{
    PersistentSettings s = DefaultSettings();
    why->clear();
    const QFileInfo info(path);
    // exists() follows links and is false for one that leads nowhere. The second test keeps such a
    // link from passing as a missing file, so it is reported as unreadable.
    if (!info.exists() && !info.isSymLink())
        return s;
    QFile f(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot be read");
        return s;
    }
    // Checked before readAll(), which would otherwise take memory for a file of any size.
    if (f.size() > kMaxSettingsFileSize) {
        *why = QStringLiteral("too large");
        return s;
    }
    const QByteArray bytes = f.readAll();
    // readAll() returns whatever it got, so an error in the middle of the file shows only here.
    if (f.error() != QFileDevice::NoError) {
        *why = QStringLiteral("cannot be read");
        return s;
    }
    if (!ParseSettings(bytes, &s, why))
        s = DefaultSettings();
    return s;
}

bool SaveSettingsFile(const QString &path, const PersistentSettings &settings, QString *why)
{
    return WriteFileAtomically(path, SerialiseSettings(settings), why);
}

// The separate magic keeps the two kinds of file apart: each parser refuses the other's. The list
// may hold at most kMaxFavouriteLanguages entries, the highest count that Reader accepts.
QByteArray SerialiseFavouriteLanguages(const QList<Tfixed_lang_details32> &languages)
{
    QByteArray payload;
    {
        QDataStream ds(&payload, QIODevice::WriteOnly);
        ds.setByteOrder(QDataStream::LittleEndian);
        ds.setVersion(QDataStream::Qt_6_4);
        Writer writer(ds);
        writer(languages);
    }
    return withHeader(kLanguagesMagic, 1, payload);
}

bool ParseFavouriteLanguages(const QByteArray &file, QList<Tfixed_lang_details32> *out,
                             QString *why)
{
    std::uint32_t version = 0;
    QByteArray body;
    if (!checkHeader(file, kLanguagesMagic, &version, &body, why))
        return false;
    if (version != 1) {
        *why = QStringLiteral("version %1, expected 1").arg(version);
        return false;
    }
    QDataStream ds(body);
    ds.setByteOrder(QDataStream::LittleEndian);
    ds.setVersion(QDataStream::Qt_6_4);
    // Only its favourites are used; the full record is there so that normalise() can terminate the
    // text fields of the languages read.
    PersistentSettings s;
    Reader reader(ds);
    reader(s.favourites);
    if (!reader.ok() || !ds.atEnd()) {
        *why = QStringLiteral("damaged contents");
        return false;
    }
    normalise(&s);
    *out = std::move(s.favourites);
    return true;
}

// The old file stays in place until the new one is complete, so whoever opens path finds either
// the old contents or the new, not a mixture. On failure the temporary file is removed and why
// holds the system's message.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *why)
{
    const QByteArray target = QFile::encodeName(path);
    // Lies in the same folder as the target, because rename() cannot move a file to another file
    // system.
    const QByteArray temp = target + ".tmp";
    const int fd =
        ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The mode given to open() counts only when the file is created; a temporary file left by an
    // earlier run would keep its old permissions.
    bool ok = ::fchmod(fd, 0600) == 0;
    qsizetype done = 0;
    // write() may take only part of the data: if 4096 of 10000 bytes went out, the next round
    // continues at offset 4096. Empty input skips the loop and gives an empty file.
    while (ok && done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, as the loop could otherwise go round without
        // progress.
        ok = n > 0;
        if (ok)
            done += n;
    }
    // The contents must reach the disk before the rename, or a power cut could leave the new name
    // pointing to an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // Saved at once, because close() may change errno before the message is made.
    const int savedErrno = errno;
    // close() stands on the left so that it runs even after a failure and the descriptor is not
    // leaked.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.constData(), target.constData()) == 0)
        return true;
    *why = QString::fromLocal8Bit(std::strerror(ok ? errno : savedErrno));
    ::unlink(temp.constData());
    return false;
}

} // namespace lxsettings

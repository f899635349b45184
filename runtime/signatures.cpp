/*
 * Ties list kinds, tools and the header of a saved result together. One constant table, indexed by
 * kind, answers the lookups by kind, with a fallback for kinds past its end. For writing, a header
 * gets its kind text first and its container marker second, then goes out as 57 bytes. For
 * reading, the bytes become a header again, its tool signature is checked, its text is matched
 * against the table to find the kind, and the marker decides whether an entry count is read.
 */
#include "runtime/signatures.h"

#include "platform/system/tools.h"
#include "runtime/streams.h"

#include <QFile>

#include <cstring>

namespace {

// What is known of one list kind. The row holds no kind number: its place in the table is the
// number, so rows must not be moved, removed or inserted in between.
struct ListKindRow
{
    const char *signature; // at most 39 characters; empty: no file of its own
    const char *name;
    const char *ext; // without the dot
    tool_type tool;
    std::int32_t shellThreshold;
};

constexpr std::int32_t kThreshold = 20000;

// One row per list kind, in kind order. Fixed forever: the signature texts are in every saved
// file of the suite.
constexpr std::array<ListKindRow, lxlist::count> kListKinds{{
    {"LANTROVEX WORD LIST", "word list", "lst", 0, kThreshold},                       // 0
    {"LANTROVEX KEY WORDS", "key words", "sla", 2, kThreshold},                       // 1
    {"LANTROVEX KEY WORD DATABASE", "key-word database", "sdb", 2, kThreshold},       // 2
    {"LANTROVEX LIST 3", "list 3", "lst", 0, kThreshold},                             // 3
    {"LANTROVEX DETAILED CONSISTENCY", "detailed consistency", "lst", 0, kThreshold}, // 4
    {"LANTROVEX LIST 5", "collocates", "cnc", 1, kThreshold},                         // 5
    {"LANTROVEX LIST 6", "key-word plot details", "sla", 2, kThreshold},              // 6
    {"LANTROVEX LIST 7", "list 7", "lxl", 0, kThreshold},                             // 7
    {"LANTROVEX LIST 8", "list 8", "lxl", 0, kThreshold},                             // 8
    {"LANTROVEX LIST 9", "list 9", "lxl", 0, kThreshold},                             // 9
    {"LANTROVEX CONCORDANCE", "concordance", "cnc", 1, kThreshold},                   // 10
    {"LANTROVEX KEY WORD PLOT", "key-word plot", "sla", 2, kThreshold},               // 11
    {"LANTROVEX CONCORDANCE PLOT", "concordance plot", "cnc", 1, kThreshold},         // 12
    {"LANTROVEX CLUSTERS", "clusters", "cnc", 1, kThreshold},                         // 13
    {"LANTROVEX PATTERNS", "patterns", "cnc", 1, kThreshold},                         // 14
    {"LANTROVEX ASSOCIATES", "associates", "sdb", 2, kThreshold},                     // 15
    {"LANTROVEX CLUMPS", "clumps", "sdb", 2, kThreshold},                             // 16
    {"LANTROVEX FILE NAMES", "file names", "cnc", 1, kThreshold},                     // 17
    {"LANTROVEX LINKS", "links", "sla", 2, kThreshold},                               // 18
    {"LANTROVEX STATISTICS", "statistics", "stats", 0, kThreshold},                   // 19
    {"LANTROVEX CONCORDANCE TIMELINE", "concordance timeline", "cnc", 1, kThreshold}, // 20
    {"LANTROVEX LIST 21", "consistency relations", "lst", 0, kThreshold},             // 21
    {"LANTROVEX CONSISTENCY RELATIONS", "detailed consistency relations", "lst", 0,
     kThreshold},                                                       // 22
    {"LANTROVEX INDEX", "index", "tokens", 0, kThreshold},              // 23
    {"LANTROVEX LINK CLUSTERS", "link clusters", "sla", 2, kThreshold}, // 24
    {"", "none", "lxl", 0, kThreshold},                                 // 25
    {"LANTROVEX TIMELINE", "timeline", "cnc", 1, kThreshold},           // 26
    {"LANTROVEX LIST 27", "list 27", "lxl", 0, kThreshold},             // 27
    {"LANTROVEX RELATIONSHIPS", "relationships", "lst", 0, kThreshold}, // 28
    {"LANTROVEX LIST 29", "list 29", "lst", 0, kThreshold},             // 29
    {"LANTROVEX LIST 30", "list 30", "lxl", 0, kThreshold},             // 30
    {"LANTROVEX LIST 31", "list 31", "lxl", 0, kThreshold},             // 31
    {"LANTROVEX LIST 32", "list 32", "lxl", 0, kThreshold},             // 32
    {"LANTROVEX LIST 33", "list 33", "lxl", 0, kThreshold},             // 33
    {"LANTROVEX LIST 34", "list 34", "lxl", 0, kThreshold},             // 34
    {"LANTROVEX LIST 35", "list 35", "lxl", 0, kThreshold},             // 35
    {"LANTROVEX LIST 36", "list 36", "lxl", 0, kThreshold},             // 36
    {"LANTROVEX LIST 37", "list 37", "lxl", 0, kThreshold},             // 37
    {"LANTROVEX LIST 38", "list 38", "lxl", 0, kThreshold},             // 38
    {"LANTROVEX LIST 39", "list 39", "lxl", 0, kThreshold},             // 39
    {"LANTROVEX LIST 40", "list 40", "lxl", 0, kThreshold},             // 40
    {"LANTROVEX LIST 41", "list 41", "lxl", 0, kThreshold},             // 41
    {"LANTROVEX LIST 42", "list 42", "lxl", 0, kThreshold},             // 42
    {"LANTROVEX LIST 43", "list 43", "lxl", 0, kThreshold},             // 43
    {"LANTROVEX LIST 44", "list 44", "lxl", 0, kThreshold},             // 44
    {"LANTROVEX LIST 45", "list 45", "lxl", 0, kThreshold},             // 45
    {"LANTROVEX LIST 46", "list 46", "lxl", 0, kThreshold},             // 46
    {"LANTROVEX LIST 47", "list 47", "lxl", 0, kThreshold},             // 47
}};

// Runs at compile time for the static_assert below. The text starts at byte 17 of the header, so
// 39 characters fill bytes 17 to 55 and a 40th would land on the marker at byte 56.
constexpr bool signaturesFit()
{
    for (const ListKindRow &row : kListKinds) {
        if (std::char_traits<char>::length(row.signature) > 39)
            return false;
    }
    return true;
}
static_assert(signaturesFit(), "a signature text must leave byte 56 to the container marker");

// The kind is unsigned, so the upper bound is the whole range check. Kinds 48 to 255 give nullptr,
// and the callers below each choose their own fallback for it.
const ListKindRow *rowOf(TLantrovexList kind)
{
    return kind < kListKinds.size() ? &kListKinds[kind] : nullptr;
}

// Indexed by the format number, so the order of the names matters.
constexpr std::array<const char *, lxformat::count> kFormatNames{
    {"not known", "ANSI", "ANSI (language code page)", "UTF-8", "Unicode", "format 5", "format 6",
     "zipped", "Unicode big-endian"}};

} // namespace

// Tool 2, for example, gives 0x1A02584C, which is stored little-endian as 4C 58 02 1A. The 0 for
// an unknown tool can't equal a real signature, since those have 0x1A in the top byte.
std::int32_t CurrentSignature(tool_type tool)
{
    if (tool >= lxtool::count)
        return 0;
    // Bytes in the file: 'L', 'X', the tool number, 0x1A.
    return std::int32_t(0x1A000000u | (std::uint32_t(tool) << 16) | 0x584Cu);
}

// Kind 25 has an empty text and an unknown kind no row; both give an empty array, so callers can
// test isEmpty for either.
QByteArray list_signature32(TLantrovexList kind)
{
    const ListKindRow *row = rowOf(kind);
    return row ? QByteArray(row->signature) : QByteArray();
}

QString ListTypeAsString(TLantrovexList kind)
{
    const ListKindRow *row = rowOf(kind);
    return row ? QString::fromLatin1(row->name) : QString();
}

// Gives the name of the making tool, not the signature text of list_signature32. Kinds of one tool
// therefore share a name, as 1, 2 and 15 do through tool 2, and an unknown kind gets the name of
// tool 0.
QString ListSignature(TLantrovexList kind)
{
    return Tool_Name(ToolTypeFromListType(kind));
}

// An unknown kind still gets a usable extension, ".lxl", from the fallback of the dotless form.
QString DefaultExtFromListType(TLantrovexList kind)
{
    return QLatin1Char('.') + DotlessDefaultExtFromListType(kind);
}

QString DotlessDefaultExtFromListType(TLantrovexList kind)
{
    const ListKindRow *row = rowOf(kind);
    return QString::fromLatin1(row ? row->ext : "lxl");
}

// The fallback 0 is also the tool of word lists, so the result alone doesn't tell an unknown kind
// from a known one.
tool_type ToolTypeFromListType(TLantrovexList kind)
{
    const ListKindRow *row = rowOf(kind);
    return row ? row->tool : 0;
}

std::int32_t progress_show_in_Shell_thresholds(TLantrovexList kind)
{
    const ListKindRow *row = rowOf(kind);
    return row ? row->shellThreshold : kThreshold;
}

QString TextFormatAsString(TLXFileFormat format)
{
    return format < kFormatNames.size() ? QString::fromLatin1(kFormatNames[format]) : QString();
}

// Places each field by hand, so the integers are little-endian whatever the machine's own byte
// order. The offsets must agree with the packed struct and with CheckSignatureFromBytes.
std::array<std::uint8_t, 57> CheckSignatureToBytes(const TCheckSignature &h)
{
    std::array<std::uint8_t, 57> b{};
    lx::putInt32(b.data(), 0, h.signature);
    lx::putInt32(b.data(), 4, h.pixels_per_inch);
    lx::putInt32(b.data(), 8, h.height);
    lx::putInt32(b.data(), 12, h.width);
    b[16] = h.list_signature_len;
    // Copies all 40 characters, whatever the recorded length, because the last one carries the
    // container marker.
    std::memcpy(b.data() + 17, h.list_signature, sizeof h.list_signature);
    return b;
}

// Needs 57 readable bytes at the pointer. Values are taken as they stand; the recorded length may
// exceed 40 in a damaged file, which DiskFileType allows for.
TCheckSignature CheckSignatureFromBytes(const std::uint8_t *bytes)
{
    TCheckSignature h{};
    h.signature = lx::getInt32(bytes, 0);
    h.pixels_per_inch = lx::getInt32(bytes, 4);
    h.height = lx::getInt32(bytes, 8);
    h.width = lx::getInt32(bytes, 12);
    h.list_signature_len = bytes[16];
    std::memcpy(h.list_signature, bytes + 17, sizeof h.list_signature);
    return h;
}

bool WriteCheckSignature(QIODevice &s, const TCheckSignature &h)
{
    const auto b = CheckSignatureToBytes(h);
    return lx::writeBytes(s, b.data(), qint64(b.size()));
}

bool ReadCheckSignature(QIODevice &s, TCheckSignature &h)
{
    std::array<std::uint8_t, 57> b{};
    if (!lx::readBytes(s, b.data(), qint64(b.size())))
        return false;
    // Assigned after the full read, so a short stream leaves the caller's header as it was.
    h = CheckSignatureFromBytes(b.data());
    return true;
}

// Zeroes the whole text field, the marker in its last byte included, so SetContainerMarker has to
// come after this call. Kind 0 stores 19 characters, length 19 and 21 zeros; a kind without a text
// stores length 0 and zeros.
void SetListSignature(TCheckSignature &h, TLantrovexList kind)
{
    const QByteArray text = list_signature32(kind).left(40);
    std::memset(h.list_signature, 0, sizeof h.list_signature);
    std::memcpy(h.list_signature, text.constData(), size_t(text.size()));
    h.list_signature_len = std::uint8_t(text.size());
}

// Character 39 of the text field is byte 17 + 39 = 56 of the header.
std::uint8_t ContainerMarker(const TCheckSignature &h)
{
    return std::uint8_t(h.list_signature[39]);
}

// Leaves the recorded length alone, so the marker doesn't become part of the text that
// DiskFileType compares.
void SetContainerMarker(TCheckSignature &h, std::uint8_t marker)
{
    h.list_signature[39] = char(marker);
}

TLantrovexList DiskFileType(const TCheckSignature &h)
{
    // The length comes from the file, so it is capped at the field's 40 characters to keep the
    // copy inside the array.
    const int len = std::min<int>(h.list_signature_len, 40);
    const QByteArray text(h.list_signature, len);
    for (int kind = 0; kind < lxlist::count; ++kind) {
        const ListKindRow &row = kListKinds[size_t(kind)];
        // The whole text must match, length included: a concordance plot isn't taken for a
        // concordance although its text begins the same. The row with an empty text is skipped.
        if (row.signature[0] != '\0' && text == row.signature)
            return TLantrovexList(kind);
    }
    return lxlist::NoList;
}

namespace {

// Does the work of both public tests; a negative wantedTool accepts the signature of any tool. It
// returns true when both the tool signature and the kind text are recognised.
bool readMainFileRec(TLX_MainFile_rec &rec, int wantedTool)
{
    // Reset first, so that a record used before keeps nothing of an earlier file when this one
    // can't be opened or read.
    rec.list_type = lxlist::NoList;
    rec.entries = 0;
    rec.header = {};
    QFile f(rec.filename);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    TCheckSignature h{};
    if (!ReadCheckSignature(f, h))
        return false;
    bool known = false;
    // The header holds the signature and not the tool number, so the signature of each tool is
    // tried in turn.
    for (int tool = 0; tool < lxtool::count; ++tool) {
        if (h.signature == CurrentSignature(tool_type(tool)) &&
            (wantedTool < 0 || wantedTool == tool))
            known = true;
    }
    if (!known)
        return false;
    rec.header = h;
    rec.list_type = DiskFileType(h);
    if (ContainerMarker(h) == lxheader::ExtraStuffMarker) {
        // main_list_count lies 56 bytes into the extra-stuff record.
        std::int32_t n = 0;
        // The file stands at byte 57 here, just past the header, so the count is read at byte 57 +
        // 56 = 113. If the file ends before that, entries stays 0 and the result is still
        // accepted.
        if (lx::skipBytes(f, 56) && lx::readLE(f, n))
            rec.entries = n;
    }
    // A known tool signature with an unknown kind text gives false, though the header has been
    // filled in by then.
    return rec.list_type != lxlist::NoList;
}

} // namespace

bool IsALantrovex32BitFile(TLX_MainFile_rec &rec)
{
    return readMainFileRec(rec, -1);
}

bool IsALantrovex32BitFileForTool(TLX_MainFile_rec &rec, tool_type tool)
{
    return readMainFileRec(rec, tool);
}

// Decided by the signature text alone, so kind 25 and kinds past the table both give 1.
std::uint8_t ListTypeToFileDataType(TLantrovexList kind)
{
    return list_signature32(kind).isEmpty() ? 1 : 0;
}

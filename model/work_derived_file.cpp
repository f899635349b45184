// The saved-file container of a result holder: the signature header, the extra-stuff record
// and the building blocks that derived holders compose their bodies from.

#include "model/model_hooks.h"
#include "model/work_derived.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/safe_save.h"
#include "runtime/streams.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <new>

// The settings records are written and read as they lie in memory, which is their
// little-endian file layout.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

// Stores a float or double as the little-endian bytes of its bit pattern, which is how the
// extra-stuff record keeps its singles and doubles. U must be an unsigned integer of the same size
// as T; the assertion stops any other pairing. 1.0f has the bits 0x3F800000 and goes out as 00 00
// 80 3F.
template <typename T, typename U> void putBits(std::uint8_t *at, T value)
{
    U bits;
    static_assert(sizeof(T) == sizeof(U));
    // Copying through memcpy keeps the bits as they are; a cast would convert the number, and
    // reading it through a U pointer would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<U>(bits, at);
}

// The inverse of putBits. It must be called with the same pair of types, or the value comes back
// changed.
template <typename T, typename U> T getBits(const std::uint8_t *at)
{
    const U bits = qFromLittleEndian<U>(at);
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads a text-settings record saved with a holder version. Every version this suite wrote
// carries the same 3,028-byte layout.
bool ReadInTextSettings(QIODevice &s, std::int32_t, TTextsett_rec32 &rec)
{
    // Reads into a local record first, so a short read leaves the caller's rec untouched.
    TTextsett_rec32 in{};
    if (!lx::readBytes(s, &in, sizeof in))
        return false;
    rec = in;
    return true;
}

std::uint8_t *bytesOf(TLX_salienta_settings_type32 &r)
{
    return r.bytes;
}

// The older key-words layouts keep the fields of the current one at the same offsets as far as
// they reach; the rest starts as zeros.
void LX_salienta_settings_type32FromV4(const QByteArray &old, TLX_salienta_settings_type32 &out)
{
    out = {};
    // The smaller size bounds the copy, so a short buffer is not read past its end and nothing
    // beyond byte 1212 is taken over.
    std::memcpy(out.bytes, old.constData(), size_t(std::min<qsizetype>(old.size(), 1212)));
}

void LX_salienta_settings_type32FromV5OLd(const QByteArray &old, TLX_salienta_settings_type32 &out)
{
    out = {};
    std::memcpy(out.bytes, old.constData(), size_t(std::min<qsizetype>(old.size(), 2256)));
}

// The version-5 layout kept the font record at offset 8.
void New_WinFontFromOldWin_Font(TLX_salienta_settings_type32 &rec)
{
    // The old and new places of the font may overlap, which memmove allows and memcpy does not.
    std::memmove(rec.bytes + lxsalsett::FontRecord, rec.bytes + lxsalsett::OldFontRecord,
                 lxsalsett::FontRecordSize);
}

} // namespace

// Writes each field at the offset asserted beside the struct, without gaps: the last spare integer
// sits at 64 + 4 * 23 = 156 and ends at 160, where the singles begin; the last double sits at 264
// + 8 * 24 = 456 and ends at 464. A changed offset here must change in ExtraStuffFromBytes as
// well.
std::array<std::uint8_t, 464> ExtraStuffToBytes(const TLantrovexHolderExtraStuff &r)
{
    std::array<std::uint8_t, 464> b{};
    std::uint8_t *p = b.data();
    lx::putInt32(p, 0, r.LantrovexHolderVersion);
    std::memcpy(p + 4, r.spare_Bools, sizeof r.spare_Bools);
    lx::putInt32(p, 56, r.main_list_count);
    lx::putInt32(p, 60, r.Saved_RelativeEntropyBasis);
    for (int i = 0; i < 24; ++i)
        lx::putInt32(p, 64 + 4 * i, r.spare_integers[i]);
    for (int i = 0; i < 26; ++i)
        putBits<float, std::uint32_t>(p + 160 + 4 * i, r.spare_singles[i]);
    for (int i = 0; i < 25; ++i)
        putBits<double, std::uint64_t>(p + 264 + 8 * i, r.spare_doubles[i]);
    return b;
}

TLantrovexHolderExtraStuff ExtraStuffFromBytes(const std::uint8_t *p)
{
    TLantrovexHolderExtraStuff r{};
    r.LantrovexHolderVersion = lx::getInt32(p, 0);
    std::memcpy(r.spare_Bools, p + 4, sizeof r.spare_Bools);
    r.main_list_count = lx::getInt32(p, 56);
    r.Saved_RelativeEntropyBasis = lx::getInt32(p, 60);
    for (int i = 0; i < 24; ++i)
        r.spare_integers[i] = lx::getInt32(p, 64 + 4 * i);
    for (int i = 0; i < 26; ++i)
        r.spare_singles[i] = getBits<float, std::uint32_t>(p + 160 + 4 * i);
    for (int i = 0; i < 25; ++i)
        r.spare_doubles[i] = getBits<double, std::uint64_t>(p + 264 + 8 * i);
    return r;
}

// The name goes out whatever version the record holds, while the reader expects it only from
// version 18 on. The version must therefore be raised before this call, as
// TLantrovexholder::SaveToStream does.
bool TLantrovexHolderExtraStuffHolder::SaveToStream(QIODevice &s) const
{
    const auto bytes = ExtraStuffToBytes(data);
    return lx::writeBytes(s, bytes.data(), qint64(bytes.size())) &&
           WriteAString(s, parent_filename);
}

bool TLantrovexHolderExtraStuffHolder::ReadFromStream(QIODevice &s)
{
    // Both parts are emptied first, so a failed read cannot leave the values of an earlier file
    // behind.
    data = {};
    parent_filename.clear();
    std::array<std::uint8_t, 464> bytes{};
    if (!lx::readBytes(s, bytes.data(), qint64(bytes.size())))
        return false;
    data = ExtraStuffFromBytes(bytes.data());
    // The version just read decides what follows the record: 17 skips 20 bytes, 18 reads the name.
    // Either way the stream ends up behind this part, where a derived holder's own data can start.
    if (data.LantrovexHolderVersion >= lxholder::ParentNameVersion)
        return ReadAString(s, parent_filename);
    return lx::skipBytes(s, 20);
}

// ---------------------------------------------------------------------------------------------

bool TLantrovexholder::StartSaveToFile(QIODevice &s, const QString &, std::int32_t cheight,
                                       std::int32_t cwidth, std::int32_t pixels)
{
    // Starting from an empty header drops a container marker left by an earlier read or save.
    // SaveToStream sets it again when it rewrites the header.
    fCheck = {};
    fCheck.signature = CurrentSignature(current_tool_var);
    // The resolution is kept negated: 96 is stored as -96.
    fCheck.pixels_per_inch = -pixels;
    fCheck.height = cheight;
    fCheck.width = cwidth;
    SetListSignature(fCheck, MainFile.list_type);
    const bool ok = WriteCheckSignature(s, fCheck);
    ftextsettings.lang.saved = 1;
    SourceTextFilename = lx::Res(u"_LXNone");
    SetLantrovexHolderVersionNumber(lxholder::SavedVersion);
    return ok;
}

// A name without a suffix gets the default one of the main list's type; any suffix already there
// stays.
bool TLantrovexholder::SaveToFile(const QString &fname, std::int32_t cheight, std::int32_t cwidth,
                                  std::int32_t pixels)
{
    if (!Global_batch_mode)
        lx::modelShortMessage(lx::Res(u"_LXSaving"));
    QString name = fname;
    if (QFileInfo(name).suffix().isEmpty())
        name += DefaultExtFromListType(MainFile.list_type);

    // The earlier file is replaced only when everything was written.
    const bool ok = lx::SaveFileAtomically(name, [&](QIODevice &f) {
        // The header has to come first, because SaveToStream later goes back to position 0 and
        // writes over it. SaveToStream is virtual, so a derived holder's body is written in this
        // same step.
        return StartSaveToFile(f, name, cheight, cwidth, pixels) && SaveToStream(f);
    });
    if (!Global_batch_mode)
        lx::modelShortMessage(QString());
    return ok;
}

// Needs a stream that can seek and has the header at position 0. The header is written a second
// time, now with the marker that tells ReadWholeFromStream to expect an extra-stuff record, and
// writing then goes on where it had stopped.
bool TLantrovexholder::SaveToStream(QIODevice &s)
{
    try {
        const qint64 back = s.pos();
        if (!s.seek(0))
            return false;
        SetLantrovexHolderVersionNumber(lxholder::SavedVersion);
        SetContainerMarker(fCheck, lxheader::ExtraStuffMarker);
        const bool headerOk = WriteCheckSignature(s, fCheck);
        // The seek stands first in the test, so the position is restored even when the header
        // could not be written.
        if (!s.seek(back) || !headerOk)
            return false;
        return LantrovexExtraStuff.SaveToStream(s);
    } catch (const std::bad_alloc &) {
        // Running out of memory counts as a failed save, so SaveToFile gets false and keeps the
        // earlier file.
        return false;
    }
}

bool TLantrovexholder::StartReadFromStream(QIODevice &s)
{
    // fCheck is filled before the signature is compared, so after a mismatch it still holds the
    // foreign header.
    return ReadCheckSignature(s, fCheck) && fCheck.signature == CurrentSignature(current_tool_var);
}

// Checks the header against as_tool, where StartReadFromStream uses the current tool, so a holder
// can read a file as another tool's. OpenedFilename is set while the body is read and is kept only
// on success.
T2_BooleanRec TLantrovexholder::ReadWholeFromFile(const QString &fname, tool_type as_tool)
{
    HasAllDataFields = true;
    T2_BooleanRec result;
    QFile f(fname);
    if (!f.open(QIODevice::ReadOnly)) {
        OpenedFilename.clear();
        return result;
    }
    OpenedFilename = fname;
    bool ok = ReadCheckSignature(f, fCheck) && fCheck.signature == CurrentSignature(as_tool);
    ok = ok && ReadWholeFromStream(f);
    result.ok = ok;
    if (ok)
        result.all_fields = HasAllDataFields;
    else
        OpenedFilename.clear();
    return result;
}

// Expects the header to be in fCheck already and the stream to stand right behind it.
// HasAllDataFields is set to true again here, so an override may lower it only after calling this.
bool TLantrovexholder::ReadWholeFromStream(QIODevice &s)
{
    HasAllDataFields = true;
    dud_source_Files.clear();
    MainFile.list_type = DiskFileType(fCheck);
    bool ok = MainFile.list_type != lxlist::NoList;
    if (ContainerMarker(fCheck) == lxheader::ExtraStuffMarker) {
        try {
            ok = LantrovexExtraStuff.ReadFromStream(s);
        } catch (const std::bad_alloc &) {
            ok = false;
        }
    }
    // The count sizes the caller's grid before the lists are read, so it is checked first: every
    // entry takes at least one byte of what follows, and a count the rest of the stream cannot
    // hold comes from a damaged record. The lists' own reading decides whether the file is good.
    const std::int32_t count = LantrovexExtraStuff.MainListCount();
    // A sequential device has no fixed end to measure against, so its count is not reported. With
    // 600 bytes left, a count of 600 passes and 601 does not.
    const bool countFits = count >= 1 && !s.isSequential() && count <= s.size() - s.pos();
    if (ok && fOnMainListEntriesKnown && countFits)
        fOnMainListEntriesKnown(count);
    return ok;
}

bool TLantrovexholder::SavedTextSettings(QIODevice &s)
{
    // The flag is raised before writing so that the bytes in the file carry it too.
    ftextsettings.lang.saved = 1;
    return lx::writeBytes(s, &ftextsettings, sizeof ftextsettings);
}

bool TLantrovexholder::ReadTextSettings(QIODevice &s)
{
    TTextsett_rec32 rec{};
    if (!ReadInTextSettings(s, LantrovexHolderVersionNumber(), rec))
        return false;
    TTextsett_rec32 current{};
    GetTextSettings(&current);
    // With the same locale the current font wins over the saved one; the other fields come from
    // the file. With a different locale the saved font is kept.
    if (current.lang.lcid == rec.lang.lcid)
        rec.lang.font = current.lang.font;
    SetTextSettings(rec);
    return true;
}

bool TLantrovexholder::SavedColours(QIODevice &s) const
{
    return lx::writeBytes(s, vestigial_spare.data(), qint64(vestigial_spare.size()));
}

bool TLantrovexholder::ReadColours(QIODevice &s, std::int32_t)
{
    // Read into a local block, so a short read keeps the colours held so far.
    std::array<std::uint8_t, 192> in{};
    if (!lx::readBytes(s, in.data(), qint64(in.size())))
        return false;
    vestigial_spare = in;
    return true;
}

// Prepares the caller's record in place before writing it, so the raised version, the negated
// maximum and the saved flag remain in ASett afterwards.
bool TLantrovexholder::SLSettingsSaved(QIODevice &s, TLX_salienta_settings_type32 &ASett) const
{
    std::uint8_t *b = bytesOf(ASett);
    lx::putInt32(b, lxsalsett::SettingsVersion,
                 std::max(lx::getInt32(b, lxsalsett::SettingsVersion), 7));
    const std::int64_t wanted = lx::getInt32(b, lxsalsett::MaxWanted);
    // The maximum is stored as a negative number: 500 and -500 both become -500, and 0 becomes -1.
    // The 64-bit step matters for -2147483648, whose magnitude does not fit in 32 bits and is
    // capped at 2147483647.
    const std::int64_t magnitude =
        std::min<std::int64_t>(wanted < 0 ? -wanted : wanted, 0x7FFFFFFF);
    lx::putInt32(b, lxsalsett::MaxWanted, magnitude == 0 ? -1 : std::int32_t(-magnitude));
    b[lxsalsett::SavedFlag] = 1;
    return lx::writeBytes(s, b, sizeof ASett);
}

// The holder version selects the layout, so the extra-stuff record must have been read before.
// Below 5 the version alone does not settle it, and the marker fields in the data decide.
bool TLantrovexholder::SLSettingsRead(QIODevice &s, TLX_salienta_settings_type32 &ASett) const
{
    ASett = {};
    const qint64 start = s.pos();
    const std::int32_t version = LantrovexHolderVersionNumber();
    bool ok = false;
    bool fellShort = false;
    auto readWhole = [&]() { return lx::readBytes(s, ASett.bytes, sizeof ASett.bytes); };

    if (version < 5) {
        QByteArray v4(lxsalsett::V4Size, '\0');
        if (!lx::readBytes(s, v4.data(), v4.size()))
            return false;
        // A marker of 0 or more means the version-4 layout, and the stream then stands right
        // behind its V4Size bytes. Otherwise the same bytes are read again from start, as the old
        // version-5 layout if its marker is 3, else as the current one.
        if (lx::getInt32(v4.constData(), lxsalsett::V4Marker) >= 0) {
            LX_salienta_settings_type32FromV4(v4, ASett);
            ok = true;
        } else {
            QByteArray v5(lxsalsett::V5OldSize, '\0');
            if (!s.seek(start) || !lx::readBytes(s, v5.data(), v5.size()))
                return false;
            if (lx::getInt32(v5.constData(), lxsalsett::V5OldMarker) == 3) {
                LX_salienta_settings_type32FromV5OLd(v5, ASett);
                ok = true;
            } else {
                ok = s.seek(start) && readWhole();
                fellShort = !ok;
            }
        }
    } else if (version == 5) {
        ok = readWhole();
        if (ok)
            New_WinFontFromOldWin_Font(ASett);
        fellShort = !ok;
    } else {
        ok = readWhole();
        fellShort = !ok;
    }
    // Undoes the negation made on saving: -500 becomes 500 again, and -2147483648 becomes
    // 2147483647. A record that fell short is left as it is.
    if (!fellShort) {
        const std::int64_t wanted = lx::getInt32(ASett.bytes, lxsalsett::MaxWanted);
        lx::putInt32(
            ASett.bytes, lxsalsett::MaxWanted,
            std::int32_t(std::min<std::int64_t>(wanted < 0 ? -wanted : wanted, 0x7FFFFFFF)));
    }
    return ok;
}

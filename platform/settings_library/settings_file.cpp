#include "platform/settings_library/settings_file.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace lxsettings {
namespace {

constexpr char kMagic[8] = {'L', 'X', 'P', 'I', 'V', 'O', 'T', 'S'};
constexpr int kHeaderSize = 20; // magic, version, payload length, CRC-32

// Virtual-key codes and modifier bits of the 16-bit shortcut words.
constexpr std::uint16_t kShift = 8192;
constexpr std::uint16_t kCtrl = 16384;
constexpr std::uint16_t kAlt = 32768;
constexpr std::uint16_t vkF(int n)
{
    return static_cast<std::uint16_t>(0x70 + n - 1);
}
constexpr std::uint16_t key(char c)
{
    return static_cast<std::uint16_t>(c);
}

struct DefaultShortcut
{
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

template <std::size_t N> void putText(char16_t (&field)[N], const char16_t *text)
{
    const std::size_t n = std::char_traits<char16_t>::length(text);
    std::memcpy(field, text, std::min(n, N - 1) * sizeof(char16_t));
}

void putUint32(QByteArray &bytes, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t getUint32(const QByteArray &bytes, int at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

std::uint32_t crcOf(const char *data, qsizetype size)
{
    return static_cast<std::uint32_t>(crc32(
        crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data), static_cast<uInt>(size)));
}

bool readRaw(QDataStream &ds, void *to, int size)
{
    return ds.readRawData(static_cast<char *>(to), size) == size;
}

// Values a damaged or hand-edited file could hold that no caller expects.
void normalise(PersistentSettings *s)
{
    if (s->tmsStyle > 12)
        s->tmsStyle = 0;
    if (s->helpAccessMode < 0 || s->helpAccessMode > 1)
        s->helpAccessMode = 0;
    if (s->ansiCodePage <= 0 || s->ansiCodePage > 65535)
        s->ansiCodePage = 1252;
    for (auto &c : s->checks.checked)
        c = c ? 1 : 0;
    for (auto &p : s->popup)
        p = p ? 1 : 0;
}

} // namespace

TTextsett_rec32 DefaultTextSettings()
{
    TTextsett_rec32 t{};
    t.lang.preference = 3;
    t.lang.lcid = 1033;
    t.lang.code_page = 1252;
    putText(t.lang.mid_word_chars, u"'");
    t.lang.font.size = 10;
    putText(t.lang.font.name, u"Arial");
    putText(t.lang.name, u"English");
    return t;
}

PersistentSettings DefaultSettings()
{
    PersistentSettings s;
    s.text = DefaultTextSettings();
    for (const DefaultShortcut &d : kDefaultShortcuts)
        s.shortcuts.shortcut[d.tag] = d.shortcut;
    for (int tag : kDefaultChecked)
        s.checks.checked[tag] = 1;
    return s;
}

QByteArray SerialiseSettings(const PersistentSettings &s)
{
    QByteArray payload;
    {
        QDataStream ds(&payload, QIODevice::WriteOnly);
        ds.setByteOrder(QDataStream::LittleEndian);
        ds.setVersion(QDataStream::Qt_6_4);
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
        ds.writeRawData(reinterpret_cast<const char *>(s.popup.data()), kMenuTags);
    }
    QByteArray file(kMagic, sizeof kMagic);
    putUint32(file, kSettingsFileVersion);
    putUint32(file, static_cast<std::uint32_t>(payload.size()));
    putUint32(file, crcOf(payload.constData(), payload.size()));
    file += payload;
    return file;
}

bool ParseSettings(const QByteArray &file, PersistentSettings *out, QString *why)
{
    if (file.size() < kHeaderSize) {
        *why = file.isEmpty() ? QStringLiteral("empty") : QStringLiteral("truncated header");
        return false;
    }
    if (std::memcmp(file.constData(), kMagic, sizeof kMagic) != 0) {
        *why = QStringLiteral("not a settings file");
        return false;
    }
    const std::uint32_t version = getUint32(file, 8);
    if (version != kSettingsFileVersion) {
        *why = QStringLiteral("version %1, expected %2").arg(version).arg(kSettingsFileVersion);
        return false;
    }
    const std::uint32_t length = getUint32(file, 12);
    if (length != static_cast<std::uint32_t>(file.size() - kHeaderSize)) {
        *why = QStringLiteral("length %1 does not match the file").arg(length);
        return false;
    }
    const char *payload = file.constData() + kHeaderSize;
    if (getUint32(file, 16) != crcOf(payload, length)) {
        *why = QStringLiteral("checksum mismatch");
        return false;
    }

    PersistentSettings s;
    const QByteArray body = QByteArray::fromRawData(payload, length);
    QDataStream ds(body);
    ds.setByteOrder(QDataStream::LittleEndian);
    ds.setVersion(QDataStream::Qt_6_4);
    quint8 logging = 0;
    qint32 helpMode = 0;
    qint32 ansi = 0;
    quint8 style = 0;
    ds >> logging >> s.logFile >> s.helpFile >> helpMode >> ansi >> style;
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
    if (!ok || ds.status() != QDataStream::Ok || !ds.atEnd()) {
        *why = QStringLiteral("damaged contents");
        return false;
    }
    s.logging = logging != 0;
    s.helpAccessMode = helpMode;
    s.ansiCodePage = ansi;
    s.tmsStyle = style;
    normalise(&s);
    *out = std::move(s);
    return true;
}

PersistentSettings LoadSettingsFile(const QString &path, QString *why)
{
    PersistentSettings s = DefaultSettings();
    why->clear();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return s;
    QFile f(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot be read");
        return s;
    }
    if (f.size() > kMaxSettingsFileSize) {
        *why = QStringLiteral("too large");
        return s;
    }
    const QByteArray bytes = f.readAll();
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
    const QByteArray bytes = SerialiseSettings(settings);
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".tmp";
    const int fd =
        ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0;
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += n;
    }
    ok = ok && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.constData(), target.constData()) == 0)
        return true;
    *why = QString::fromLocal8Bit(std::strerror(ok ? errno : savedErrno));
    ::unlink(temp.constData());
    return false;
}

} // namespace lxsettings

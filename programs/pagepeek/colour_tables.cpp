#include "programs/pagepeek/colour_tables.h"

#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"

#include <QByteArray>
#include <QtEndian>

#include <fstream>

namespace {
constexpr std::uint32_t kDarkYellow = 0x008080;
constexpr std::uint32_t kSilver = 0xC0C0C0;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kYellow = 0x00FFFF;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kBlack = 0;

void readTable(std::ifstream &in, std::vector<std::uint32_t> &table)
{
    QByteArray bytes(TColourTables::kUnits * 4, '\0');
    in.read(bytes.data(), bytes.size());
    const std::streamsize got = in.gcount();
    for (std::streamsize i = 0; i + 4 <= got; i += 4)
        table[std::size_t(i / 4)] = qFromLittleEndian<std::uint32_t>(bytes.constData() + i);
}

QByteArray tableBytes(const std::vector<std::uint32_t> &table)
{
    QByteArray bytes(qsizetype(table.size() * 4), '\0');
    for (std::size_t i = 0; i < table.size(); ++i)
        qToLittleEndian(table[i], bytes.data() + i * 4);
    return bytes;
}
} // namespace

void TColourTables::SetDefaults(std::uint32_t textColour)
{
    for (int i = 0; i < kUnits; ++i) {
        std::uint32_t fore = kBlack;
        std::uint32_t back = kWhite;
        if (i == 0) {
            fore = kDarkYellow;
            back = kSilver;
        } else if (i == 9 || i == 10 || i == 13) {
            fore = textColour;
            back = kYellow;
        } else if (i == 11 || i == 12) {
            fore = kBlue;
            back = kYellow;
        } else if (i < 32) {
            fore = kDarkYellow;
        } else if (i >= 48 && i <= 57) {
            fore = kBlue;
        }
        character_colours[std::size_t(i)] = fore;
        background_colours[std::size_t(i)] = back;
    }
}

bool TColourTables::ReadColourTables(const QString &fileName)
{
    if (!lx::files::FileExists(fileName))
        return false;
    std::ifstream in(lx::files::PathFromName(fileName), std::ios::binary);
    if (!in)
        return false;
    readTable(in, character_colours);
    if (in)
        readTable(in, background_colours);
    return true;
}

bool TColourTables::SaveColourTables(const QString &fileName, QString *error) const
{
    const QByteArray fore = tableBytes(character_colours);
    const QByteArray back = tableBytes(background_colours);
    return lx::SaveFileAtomically(fileName, {QByteArrayView(fore), QByteArrayView(back)}, error);
}

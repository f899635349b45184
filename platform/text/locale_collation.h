#pragma once

// Locale comparison of words for a Windows locale identifier (LCID), through ICU: the order
// that a word list sorts and searches by.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

// The runtime's string order: case-insensitive first, then case-sensitive.
int Compare2Strings(const QString &a, const QString &b);

class TLocaleCollator
{
public:
    TLocaleCollator();
    ~TLocaleCollator();
    TLocaleCollator(const TLocaleCollator &) = delete;
    TLocaleCollator &operator=(const TLocaleCollator &) = delete;

    // Compares for the locale; with ignoreCase, letters that differ only in case are equal.
    // Cheap when nothing changed since the last call.
    void Configure(std::int32_t lcid, bool ignoreCase);
    // Below 0 when a sorts before b, 0 when equal, above 0 after.
    int Compare(QStringView a, QStringView b) const;
    // Appends the zero-ended sort key of s to keys; keys compare with strcmp as the texts
    // compare with Compare. False (and nothing appended) when no locale data is available.
    [[nodiscard]] bool AppendSortKey(QStringView s, std::vector<std::uint8_t> &keys) const;

    // The ICU locale name of an LCID ("en_US"); empty for an unknown identifier.
    static QByteArray LocaleNameOfLCID(std::int32_t lcid);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

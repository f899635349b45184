#pragma once

// Texts held in fixed-size UTF-16 fields of saved records. Such a text ends with a zero when it
// is shorter than its field; a damaged file may fill the field to its end, so a reader never
// looks past the field for the zero.

#include <QString>

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace lx {

// The characters of the field up to its first zero, or the whole field when it holds none.
template <std::size_t N> QString fixedFieldText(const char16_t (&field)[N])
{
    const char16_t *end = std::find(std::begin(field), std::end(field), u'\0');
    return QString::fromUtf16(field, end - std::begin(field));
}

// Stores the text in the field, cut to leave room for the ending zero, the rest zero-filled.
template <std::size_t N> void setFixedFieldText(char16_t (&field)[N], const QString &text)
{
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), N - 1);
    std::copy_n(text.utf16(), n, field);
    std::fill(field + n, field + N, u'\0');
}

} // namespace lx

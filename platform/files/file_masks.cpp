/*
 * Tests file names against a list of wildcard masks without regard to case. The constructor splits
 * the list and folds each mask once. A test then folds only the name, one character at a time,
 * while MaskMatches walks along both.
 */
#include "platform/files/file_masks.h"

#include <QList>

namespace lx::files {
namespace {

char16_t fold(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    return QChar::toCaseFolded(c);
}

QString folded(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        out[i] = QChar(fold(s[i].unicode()));
    return out;
}

} // namespace

bool MaskMatches(QStringView mask, QStringView name)
{
    // Greedy match that backtracks to the last "*": linear for masks with one star, and never
    // worse than mask length times name length.
    qsizetype i = 0, j = 0, star = -1, mark = 0;
    while (j < name.size()) {
        const char16_t n = fold(name[j].unicode());
        if (i < mask.size() && (mask[i] == u'?' || mask[i].unicode() == n)) {
            ++i;
            ++j;
        } else if (i < mask.size() && mask[i] == u'*') {
            star = i++;
            mark = j;
        } else if (star >= 0) {
            // Mismatch after a star: the star takes one more character and the rest of the mask
            // starts again behind it. With "*ab" on "aab" the star first takes nothing, "b" fails
            // on the second "a", then the star takes one "a" and "ab" fits.
            i = star + 1;
            j = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up: stars left over may stand for nothing, but other mask characters still
    // lack a partner.
    while (i < mask.size() && mask[i] == u'*')
        ++i;
    return i == mask.size();
}

FileMaskList::FileMaskList(QStringView masks)
{
    for (QStringView part : masks.split(u';')) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        if (part == u"*.*" || part == u"*") {
            m_all = true;
            continue;
        }
        m_masks.push_back(folded(part));
    }
    // A list such as " ; " leaves no mask either and so matches every name.
    if (m_masks.empty())
        m_all = true;
}

bool FileMaskList::matches(QStringView name) const
{
    if (m_all)
        return true;
    for (const QString &m : m_masks)
        if (MaskMatches(m, name))
            return true;
    return false;
}

} // namespace lx::files

#pragma once

// Windows file specifications such as "*.txt;*.xml;baby??.doll".

#include <QString>
#include <QStringView>

#include <vector>

namespace lx::files {

// A list of masks separated by ";". Rules: "*" matches any run of characters (also none),
// "?" exactly one character, every other character itself without regard to case. "*.*" and
// "*" match every name, also names without a dot. Blanks around each mask are ignored; an
// empty list matches every name. A mask without wildcards matches that one name.
class FileMaskList
{
public:
    explicit FileMaskList(QStringView masks = u"*.*");

    bool matches(QStringView name) const;
    bool matchesEveryName() const { return m_all; }

private:
    std::vector<QString> m_masks; // case-folded
    bool m_all = false;
};

// Case-insensitive match of one mask (already case-folded) against a name.
bool MaskMatches(QStringView foldedMask, QStringView name);

} // namespace lx::files

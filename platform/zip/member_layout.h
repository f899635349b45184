#pragma once

// The check that the members of an open archive keep to their own bytes in the file.

#include <QString>

struct zip;

namespace lx::zip {

// Checks the archive that libzip opened as archive, whose file is open as fd (read with
// pread, so the descriptor's position stays): every member's local header, stored bytes and
// data descriptor must end before the next member's local header begins. Members that store
// no bytes (folders, empty files) inflate to nothing and take no part. The central directory
// is read here as well, since libzip does not give the members' offsets; an end record whose
// directory differs from libzip's entries (count, sizes, CRC, method) is not taken for it.
// Takes time n log n in the number of entries. Empty when the layout is sound; otherwise the
// reason: members overlap (an archive of many entries over one member's bytes would inflate
// them once per entry), a member's header lies outside the file, or no directory matches.
QString MemberLayoutProblem(int fd, ::zip *archive);

} // namespace lx::zip

#pragma once

// A text cut into its lines: a line ends at CR LF, LF or CR.

#include <QStringList>
#include <QStringView>

#include <vector>

namespace lx::text {

// The lines as views into the text. A line end at the very end adds no empty line;
// *endsWithBreak (optional) tells whether the text ended with one.
std::vector<QStringView> LineViewsOf(QStringView text, bool *endsWithBreak = nullptr);
// The same lines as strings.
QStringList LinesOf(QStringView text);

} // namespace lx::text

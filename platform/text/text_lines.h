#pragma once

// A text cut into its lines: a line ends at CR LF, LF or CR.

#include <QByteArrayView>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace lx::text {

// The lines as views into the text. A line end at the very end adds no empty line;
// *endsWithBreak (optional) tells whether the text ended with one.
std::vector<QStringView> LineViewsOf(QStringView text, bool *endsWithBreak = nullptr);
// The same lines as strings.
QStringList LinesOf(QStringView text);

// The first CR or LF of the bytes from..end, else end.
const char *FirstLineBreak(const char *from, const char *end);

// Counts the lines of bytes given piece after piece, as LineViewsOf counts the lines of their
// text: a CR LF cut between two pieces is one line end.
class LineCounter
{
public:
    void Add(QByteArrayView piece);
    qint64 Lines() const;

private:
    qint64 m_breaks = 0;
    bool m_any = false;
    bool m_endsWithBreak = false;
    bool m_endsWithCR = false;
};

} // namespace lx::text

#pragma once

// Text files of lines as the suite writes its reports: UTF-16 LE with a byte-order mark and
// CR LF after every line.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace lx {

// The bytes of such a file.
QByteArray Utf16LinesWithBom(const QStringList &lines);
// Saves lines as such a file, replacing it in one step (a temporary file renamed over it), so
// a failed save leaves the old file whole. False when it could not be written.
[[nodiscard]] bool SaveLinesAsUtf16(const QString &fileName, const QStringList &lines);

// Such a file built a line at a time: a line's text is appended to text(), and endLine ends
// it; the bytes go to sink in blocks of about a megabyte.
class Utf16LineBlocks
{
public:
    explicit Utf16LineBlocks(const std::function<bool(QByteArrayView)> &sink);
    QString &text() { return m_text; }
    // Ends the line begun after the last endLine (or dropLine); false when a block could not
    // be written.
    [[nodiscard]] bool endLine();
    // Takes back the text appended since the last line ended.
    void dropLine() { m_text.truncate(m_lineStart); }
    qint64 lineCount() const { return m_lines; }
    // Hands on what is left; false when it could not be written.
    [[nodiscard]] bool finish();

private:
    bool flush();

    const std::function<bool(QByteArrayView)> &m_sink;
    QString m_text;
    QByteArray m_bytes;
    qsizetype m_lineStart = 0;
    qint64 m_lines = 0;
};

// Saves the lines that produce ends in blocks as such a file, replacing it in one step as
// above. When produce returns false nothing is written and the old file stays.
[[nodiscard]] bool SaveLinesAsUtf16(const QString &fileName,
                                    const std::function<bool(Utf16LineBlocks &)> &produce);

} // namespace lx

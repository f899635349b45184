#pragma once

// A rich text built as a rich-edit control is filled: text goes in at the end with the
// attributes the selection has there (size in points, colour as 0x00BBGGRR), line breaks end
// lines, and a plain-text mode says whether it is saved without attributes. No widget is
// needed; the documents library writes it as RTF (lx::DocumentWriters).

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace lx {

class RichText
{
public:
    // A stretch of text with one look; "\n" in text ends a line.
    struct Run
    {
        QString text;
        int size = 10;
        std::int32_t colour = 0;
    };
    // A run as it is kept: a view of the whole text, valid until the text changes.
    struct RunView
    {
        QStringView text;
        int size = 10;
        std::int32_t colour = 0;
    };

    // Empties the text; the selection's attributes stay.
    void clear();
    // The attributes of text inserted from now on.
    void setSize(int points) { m_size = points; }
    void setColour(std::int32_t bgr) { m_colour = bgr; }
    int size() const { return m_size; }
    std::int32_t colour() const { return m_colour; }
    // Inserts text at the end; CR LF, CR and LF in it end lines.
    void insert(QStringView text);
    // Inserts what append adds to the end of the text it is given, as insert would; append
    // only appends.
    template <typename Append> void insertBy(Append &&append)
    {
        const qsizetype from = m_text.size();
        append(m_text);
        inserted(from);
    }
    void lineBreak() { insert(u"\n"); }
    // Makes room for a text of units characters in runs runs, so that a long text is not
    // copied as it grows.
    void reserve(qsizetype units, qsizetype runs);
    // The number of characters in the text.
    qsizetype length() const { return m_text.size(); }

    void setPlainText(bool plain) { m_plain = plain; }
    bool isPlainText() const { return m_plain; }

    // The number of lines, as a rich edit counts them: a last line ending in a break adds none,
    // an empty text has none.
    qsizetype lineCount() const;
    bool isEmpty() const { return m_text.isEmpty(); }
    // The whole text, lines ended by "\n".
    QString text() const { return m_text; }
    qsizetype runCount() const { return m_runs.size(); }
    RunView runAt(qsizetype i) const;
    // The runs as copies.
    QList<Run> runs() const;

private:
    // Where a run starts in the text, and its look.
    struct RunStart
    {
        qsizetype start = 0;
        int size = 10;
        std::int32_t colour = 0;
    };
    // Ends the insertion of the text from from on: its CRs become line ends, and a run starts
    // there unless the last run has the same look.
    void inserted(qsizetype from);

    QString m_text;
    QList<RunStart> m_runs;
    int m_size = 10;
    std::int32_t m_colour = 0;
    bool m_plain = false;
};

} // namespace lx

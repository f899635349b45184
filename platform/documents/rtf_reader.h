#pragma once

// Reading rich text (RTF) into a QTextDocument, or as plain text: groups and control words, \uN
// with \ucN,
// \'hh in the document's \ansicpg code page, fonts, colours, bold, italic, underline, \par,
// \line and \tab, ignorable (\*) destinations skipped, and HYPERLINK fields as anchors.
// RTF files come from anywhere: every read is bounds-checked, groups nest at most
// kMaxRtfNesting deep, \binN skips exactly N bytes (never past the end), numbers saturate.
// A damaged file gives the text read up to the damage.

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace lx::documents {

inline constexpr int kMaxRtfNesting = 256;

struct RtfReadResult
{
    bool ok = false;         // the whole file was read
    QString problem;         // what stopped the read, when not ok
    qsizetype stoppedAt = 0; // byte offset of the damage, when not ok
};

// Replaces the document's contents with the rich text in rtf.
RtfReadResult ReadRtfIntoDocument(const QByteArray &rtf, QTextDocument *document);

// Reads the file into the document; a file that cannot be read leaves the document empty.
RtfReadResult LoadRtfFile(const QString &fileName, QTextDocument *document);

// The plain text of rich text: paragraphs, line breaks and table rows end in CR LF, tabs and
// cells become tabs (a row's cells joined by tabs), field results are kept and their
// instructions dropped. False with error set when the bytes are no rich text, the read stops
// at damage (a truncated file included), or the text read still starts with "{\rtf".
[[nodiscard]] bool RtfText(const QByteArray &rtf, QString &text, QString &error);
// The same for a file.
[[nodiscard]] bool RtfFileText(const QString &fileName, QString &text, QString &error);

// Marks every e-mail address that is not already part of a link as a link whose target is the
// address itself. Returns how many were marked.
int FindAndSelectMailtos(QTextDocument *document);

} // namespace lx::documents

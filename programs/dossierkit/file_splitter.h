#pragma once

// The Splitter page's engine: cuts text files holding many texts into one file per text. A
// text ends (or starts) at a line matching the user's separator, a line pattern with
// wildcards; each source file gets its own folder of numbered pieces in the destination.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

class TFileAndDirIterator;

namespace dossierkit {

// What one split file gave: the folder of its pieces and their number.
struct TStringAndIntegerRec
{
    QString folder;
    int pieces = 0;
};

// The separator, prepared once per run. The typed text goes through the wildcard
// translation: "#" a number (code 27), "?" a letter, digit or punctuation character (28),
// "*" the rest of the line (29), "^" a letter (30); {CHR(n)} is the character n taken
// literally, and "~" is itself.
struct TSplitSeparator
{
    QString typed;
    QString prepared;
    // The characters before the first code below 32.
    QString literalStart;
    // The characters of 32 and above after the first code below 32, run together.
    QString literalRest;

    static TSplitSeparator Prepare(const QString &typed);
    // Whether a line is a separator line. A code beyond the line's end is not compared; after
    // a number the walk goes on after its digits.
    bool Matches(QStringView line) const;
    // The same for a line of plain-ASCII bytes (each byte is its character).
    bool Matches(QLatin1StringView line) const;
};

// The page's piece options.
struct TSplitOptions
{
    int minLines = 5;
    int maxLines = 30000;
    int titleLines = 0;
    bool bracketFirstLine = true;
    bool splitAfter = true;
    // The code page of sources read as 8-bit, and of their pieces.
    int codePage = 1252;
};

class TFileSplitter
{
public:
    TSplitOptions options;
    TSplitSeparator separator;
    // The source folder (pieces keep the sub-folders below it) and the destination.
    QString sourceFolder;
    QString destination;
    // The report lines of the file in hand.
    QStringList SplitResults;
    // Gets "line/lines" every 10,000 lines.
    std::function<void(const QString &)> status;
    // A piece that could not be saved (or would lie outside the destination) stops the run.
    QString failedToSave;
    // A source that could not be read.
    QStringList notRead;
    // Bytes read at a time from a plain-ASCII source (small in tests, to cut lines between
    // reads).
    qsizetype readBlockBytes = qsizetype(1) << 19;

    // The folder of a source file's pieces: the destination, the file's sub-folder below
    // the source folder, then the file's name without its dots.
    QString PieceFolder(const QString &fileName) const;
    // Splits one file; result gets its piece folder and piece count.
    void SplitOneFile(const QString &fileName, TStringAndIntegerRec &result);
    // Splits already loaded lines (multiByte: pieces are written as UTF-16).
    void SplitLines(const QString &fileName, const QStringList &lines, bool multiByte,
                    TStringAndIntegerRec &result);

private:
    // Splits the lines of a source: lines.next gives them in turn; lines.at(i) gives a line
    // again from the start of the piece in hand on.
    template <typename Source>
    void splitSource(const QString &fileName, Source &lines, bool multiByte,
                     TStringAndIntegerRec &result);
    template <typename Source>
    bool SaveSplitPiece(const Source &lines, const QString &folder, qsizetype first,
                        qsizetype last);
    // Splits a file read by blocks while it is plain ASCII. False (nothing reported) when a
    // byte that is not ASCII turns up: the file is then split whole.
    bool splitAsciiByBlocks(const QString &fileName, TStringAndIntegerRec &result);

    // The piece folder already checked and made.
    QString m_readyFolder;
    bool m_multiByte = false;
    QString m_title;
    TStringAndIntegerRec *m_result = nullptr;
    // The bytes of a piece of a plain-ASCII source, kept for the next piece.
    QByteArray m_pieceBytes;
    // Whether the code page encodes ASCII as it is, for m_asciiPage.
    int m_asciiPage = -1;
    bool m_keepsAscii = false;
};

// The lines of a text: ending at CR LF, LF or CR; a last line end adds no empty line.
QStringList SplitIntoLines(QStringView text);

// A Splitter run over the walker's files (no zip members). folderful gets each folderful's
// number (from 1), the count and its folder before its files; fileDone the lines of each file
// split. A Stop skips the remaining files. Returns the total of pieces written.
int RunSplitter(TFileAndDirIterator &walker, TFileSplitter &splitter, const QString &mask,
                bool subFolders,
                const std::function<void(int index, int count, const QString &dir)> &folderful,
                const std::function<void(const QStringList &lines)> &fileDone);

} // namespace dossierkit

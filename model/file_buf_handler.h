#pragma once

// The source-text loader: brings the bytes of one source text (a plain file, a zip member or
// a scrambled text) into memory chunk by chunk for the buffer processor, and measures the
// text once so that the processor knows how many chunks to expect.
//
// The block always holds the loaded bytes followed by a space (0x20) and three zero bytes; it
// is 12 bytes longer than the loaded text, so an 8-bit or a UTF-16 reader finds a terminating
// zero after the final space. Sizes and positions are 64-bit: a text above 2 GiB is read
// whole; FitsIn32BitPositions tells a caller whose results keep 32-bit positions to refuse it.
//
// Window mode (one window instead of chunk after chunk) reads from the window start rounded
// down to a multiple of 256, at most SpareBufferSize - 2 bytes. A window of a zip member
// holds the same bytes as a window of the unpacked text: the member is extracted (checked
// whole) and the window's bytes taken from it.

#include "platform/zip/zip_archive.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>

// The result of one load: bytes of text now in the block, and the block's size.
struct TBytesLoadedRec
{
    std::int32_t loaded = 0;
    std::int32_t allocated = 0;
};

class TMyMemoryStream
{
public:
    // A chunk in whole-file mode.
    static constexpr qint64 kChunkBytes = 2097152;
    // The space and three zeros after the text, and the block's room beyond the text.
    static constexpr qint64 kBlockExtra = 12;
    // Scrambled texts: the byte-order mark, then a 102-byte mark, the text from byte 104.
    static constexpr qint64 kMarkBytes = 102;
    static constexpr qint64 kScrambledTextStart = 104;

    // fullFilename: the processor's current text (for a member "archive.zip/member", as the
    // folder walker names it). theLot: whole-file mode; else one window from windowStart of
    // at most spareBufferSize - 2 bytes. zipped: the text is a zip member.
    TMyMemoryStream(QString fullFilename, bool theLot, qint64 windowStart,
                    std::uint32_t spareBufferSize, bool zipped);

    // Measures the text (zipEntry from 1 for a member): fcomplete_file_size and
    // fchunks_altogether (size div 2 MiB; always 0 for a member). False when it cannot be
    // measured (missing, no regular file, damaged archive); ErrorString() then says why.
    bool AnalyseTextSize(std::int32_t zipEntry);
    // Loads the next chunk (start: a byte position in the text) into the block. loaded is 0
    // when no bytes came (an empty text, a start at or past the end, or a failure, which
    // ErrorString() describes).
    TBytesLoadedRec BytesLoadedFromAFile(bool forceScrambled, std::int32_t zipEntry, qint64 start);
    // Loads one chunk (or the window) from an open stream.
    TBytesLoadedRec BytesLoadedFromAStream(QIODevice &source, qint64 start);

    const char *Memory() const { return m_block.constData(); }
    qint64 Size() const { return m_block.size(); }
    QString ErrorString() const { return m_error; }
    // True when every position of the text fits in a signed 32-bit number.
    bool FitsIn32BitPositions() const { return fcomplete_file_size <= INT32_MAX; }
    // Members larger than this are refused (by their record or while extracting).
    qint64 MaxEntrySize = lx::zip::kDefaultMaxEntrySize;

    QString FullFilename;
    qint64 fMemStartReadingFromByte = 0;
    std::int32_t fchunks_altogether = 0;
    std::uint32_t encryption_mark_size = 0;
    qint64 fGetChunkFrom = 0;
    qint64 fcomplete_file_size = 0;
    bool encrypted_stream = false;
    bool the_lot = true;
    std::uint32_t fSpareBufferSize = 10000;
    TBytesLoadedRec GotThisRun;
    bool Zipped = false;
    qint64 Last_chunk_ended_at = 0;

private:
    TBytesLoadedRec failed(const QString &why);
    TBytesLoadedRec loadedZipEntry(std::int32_t zipEntry);
    void finishBlock(qint64 loaded);
    void unscramble(QIODevice &source);

    QByteArray m_block;
    QString m_error;
};

// True when the name counts as a scrambled text: an extension (with its dot) of at least five
// characters that is ".LXencrypted" (any case), or any such extension when forced.
bool IsScrambledTextName(const QString &fileName, bool forceScrambled);

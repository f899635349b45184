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
// down to a multiple of 256, at most SpareBufferSize - 2 bytes.
//
// A zip member is read as a stream, chunk by chunk like a plain file, so that the block never
// outgrows one chunk: a chunk that starts inside the end of the one before (where it was cut
// back) takes those bytes from a copy of that end; a start further back opens the member
// again. The member's end is checked (size and CRC against its record) before its last chunk
// is given, and a window of a member is followed by reading on to that check, so a damaged
// member fails as a whole text does.

#include "model/buffer_preprocessing.h"
#include "platform/text/file_format.h"
#include "platform/text/stream_decoder.h"
#include "platform/zip/zip_archive.h"
#include "runtime/section_starts.h"
#include "runtime/signatures.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Growing a store of this allocator leaves the new elements uninitialised: a chunk's character
// kinds are all written before they are read, and clearing 4 MB per chunk would cost more than
// finding them.
template <typename T> struct TUninitialisedAllocator : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = TUninitialisedAllocator<U>;
    };
    TUninitialisedAllocator() = default;
    template <typename U> TUninitialisedAllocator(const TUninitialisedAllocator<U> &) noexcept {}
    template <typename U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <typename U, typename... A> void construct(U *p, A &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<A>(args)...);
    }
};
using TKindsStore = std::vector<std::uint16_t, TUninitialisedAllocator<std::uint16_t>>;

// The result of one load: bytes of text now in the block, and the block's size.
struct TBytesLoadedRec
{
    std::int32_t loaded = 0;
    std::int32_t allocated = 0;
};

class TMyMemoryStream
{
public:
    // A chunk in whole-file mode: the first one is what the format detector judges.
    static constexpr qint64 kChunkBytes = lx::text::kFirstChunkBytes;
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

    // Measures the text (zipEntry from 1 for a member, by its record): fcomplete_file_size and
    // fchunks_altogether (size div 2 MiB). False when it cannot be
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
    // The bytes the block has room for: its largest allocation so far.
    qint64 Capacity() const { return m_block.capacity(); }
    QString ErrorString() const { return m_error; }
    // True when every position of the text fits in a signed 32-bit number.
    bool FitsIn32BitPositions() const { return fcomplete_file_size <= INT32_MAX; }
    // Members larger than this are refused (by their record or while reading).
    qint64 MaxEntrySize = lx::zip::kDefaultMaxEntrySize;
    // The bytes of a chunk's end kept to start the next one from (a cut-back chunk ends at most
    // this far before its last loaded byte).
    static constexpr qint64 kCarryBytes = 64 * 1024;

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
    TBytesLoadedRec loadedZipEntry(std::int32_t zipEntry, qint64 start);
    bool openMember(std::int32_t zipEntry);
    void sizeBlock(qint64 bytes);
    void finishBlock(qint64 loaded);
    // Restores the scrambled units of the block; markBytes: file bytes 2 to 103.
    void unscramble(const QByteArray &markBytes);
    QByteArray memberMark(std::int32_t zipEntry);

    QByteArray m_block;
    QString m_error;
    // The member being read, the entry it is (from 1), and the raw bytes [m_tailFrom, the
    // reader's position) of the last chunk's end.
    std::unique_ptr<lx::zip::ZipArchive> m_archive;
    std::unique_ptr<lx::zip::EntryReader> m_member;
    std::int32_t m_memberEntry = 0;
    QByteArray m_tail;
    qint64 m_tailFrom = 0;
    // The mark of a scrambled member, read once.
    QByteArray m_mark;
};

// True when the name counts as a scrambled text: an extension (with its dot) of at least five
// characters that is ".LXencrypted" (any case), or any such extension when forced.
bool IsScrambledTextName(const QString &fileName, bool forceScrambled);

// ---------------------------------------------------------------------------------------------
// The buffer processor: turns one source text into working buffers that a tool scans for words.
// It reads the text chunk by chunk through TMyMemoryStream, decides the text's format on the
// first chunk, cuts each chunk's bytes back at a break (so that no word, UTF-8 sequence or
// surrogate pair is split and the next chunk starts at the file byte after the last kept
// character), converts the kept bytes into the working text (8-bit or UTF-16), computes one
// kind word per character, runs the pre-processing steps and hands the chunk to the tool's
// ProcessAChunkOfFile. NUL characters become blanks.
//
// The holder's protocol for one text (ProcessTextWithBufferProcessor): SetupTheBuffer (stop on
// 0), ReadAndProcess; on 2 HandleDelayedMidStreamFileConversion, then set up and read again.
// The second reading never gives 2: a conversion that failed leaves the text to be read and
// converted in memory, and no question is asked twice.

class TLantrovexholder;
class T1LongintList;
struct TChosenFileDetailsFullRec;

// What the tag handling found in the current text. On disk 40 bytes: the two flags, two bytes
// of padding, four zero bytes where the section list's reference stood, the eight counters.
struct TBufferDetailsRec
{
    bool HasMediaTags = false;
    bool HasSectionTags = false;
    std::unique_ptr<TSectionStartsList> SectionStarts;
    std::array<std::int32_t, 8> Arr_OfTextMarkersFound{};
};
inline constexpr int kBufferDetailsRecBytes = 40;

using TOnUnicodeDeterminedEvent = std::function<void(TLXFileFormat knownFormat)>;
using TUpdateAllFileHandledInfoEvent = std::function<void(bool firstFile)>;

// Options of GetConvertTextFileOptions.
namespace lxconvert {
inline constexpr std::uint8_t ToUnicode = 1;  // rewrite 8-bit and UTF-8 texts as UTF-16
inline constexpr std::uint8_t CopyToTemp = 2; // convert a copy in the _LXTemp sub-folder
inline constexpr std::uint8_t AskFirst = 4;   // ask before saving in UTF-16
} // namespace lxconvert

// The longest stretch, in characters, searched back for a break at a chunk's end.
inline constexpr int kCutBackSpan = 10000;

// Where a chunk's units are cut: the number of units kept of units[0, n) (1 byte a unit for
// 8-bit and UTF-8 text, 2 for UTF-16 in the given byte order). Looks back from the last unit,
// first for a code below 32, then for one of 32 or below, among the last 9,999 units; the
// chunk then ends before it. Without a break the chunk stays whole, less an incomplete UTF-8
// sequence or a high surrogate at its end.
qsizetype CutBackToBreak(const unsigned char *bytes, qsizetype n, int unitBytes, bool bigEndian,
                         bool utf8);

// Copies a text into the _LXTemp sub-folder of its folder (created when missing); never
// replaces a file there. Gives the copy's full name, or an empty text when it failed.
QString TryToCopyFileToTEMP(const QString &fullFilename);

class TBufferProcessor : public TPreProcessingContext
{
public:
    TBufferProcessor(TLantrovexholder *holder, bool firstFile, bool languageWithSpecialCharacters,
                     bool encrypted, TLantrovexList listKind, T1LongintList *jumpList,
                     const QString &fullFilename, std::int32_t zipnum, double textualDate,
                     const QDateTime &fileDate, TTextTagHandler *tagHandler,
                     TOnUnicodeDeterminedEvent onUnicodeDetermined,
                     TUpdateAllFileHandledInfoEvent onUpdateAllFileHandledInfo);
    // Fires the file-handled event with IsFirstFile.
    virtual ~TBufferProcessor();
    TBufferProcessor(const TBufferProcessor &) = delete;
    TBufferProcessor &operator=(const TBufferProcessor &) = delete;

    // Virtual operations, in slot order.
    [[nodiscard]] virtual bool ReadBufferFile(QIODevice &s, std::int32_t chunk,
                                              std::int32_t lastChunk);
    [[nodiscard]] virtual bool SaveBufferFile(QIODevice &s, std::int32_t chunk,
                                              std::int32_t lastChunk);
    virtual void NoteCurrentFile() {}
    virtual bool TagsHandledOKVirtual() { return true; }
    virtual void HandleTextStatsAtEndOfBuffer(std::int32_t /*thisChunk*/,
                                              std::int32_t /*chunksExpected*/)
    {
    }
    // 1 ready, 0 failed (an empty or unreadable text).
    virtual std::int32_t SetupTheBuffer();
    virtual bool ProcessAChunkOfFile(std::int32_t /*fileNum*/, std::int32_t /*chunk*/,
                                     std::int32_t /*lastChunk*/)
    {
        return false;
    }

    // 1 processed, 0 a chunk failed, 2 the text is to be converted on disk first.
    std::int32_t ReadAndProcess(std::int32_t fileNum);
    // Converts the text on disk (a copy in the _LXTemp sub-folder with option bit 1). After
    // it the text is read again; whatever the outcome, that reading does not give 2.
    void HandleDelayedMidStreamFileConversion(TChosenFileDetailsFullRec &details);

    void SetFullFilename(const QString &name);
    const QString &FullFilename() const { return fFullFilename; }
    TLantrovexList ThisList() const { return fThis_List; }
    // A copy of the current chunk's kinds.
    std::vector<std::uint16_t> Wchar_Kinds() const
    {
        return {fwchar_kinds_store.begin(), fwchar_kinds_store.end()};
    }
    std::uint16_t *WChar_Kinds_End() const { return fWCharKindsEnd; }
    // The working text of the current chunk as UTF-16 (empty when it is 8-bit).
    QStringView WorkingTextW() const;
    // ... or as 8-bit bytes (empty when it is UTF-16).
    QByteArrayView WorkingTextA() const;
    bool ReadTheWholeFile() const { return fReadTheWholeFile; }
    void SetReadTheWholeFile(bool whole) { fReadTheWholeFile = whole; }
    TTextTagHandler *TagHandler() const { return fTagHandler; }
    // The source bytes of the current chunk as read from the text (after any byte-order mark)
    // and how they are encoded, so that a position in the working text can be told in file
    // bytes: fileByte is where bytes[0] stands in the text.
    struct TChunkSource
    {
        const unsigned char *bytes = nullptr;
        qsizetype count = 0;
        qint64 fileByte = 0;
        TLXFileFormat format = 0; // lx::text::detected (4 for UTF-16 of either order)
    };
    const TChunkSource &ChunkSource() const { return m_chunkSource; }

    // Pre-processing, through the plain functions.
    bool PreProcessingStep(std::int32_t c) { return ::PreProcessing(*this, c); }
    void CutLowerCaseWords() { ::CutLowerCaseWords(*this); }
    void CutUpperCaseWords() { ::CutUpperCaseWords(*this); }
    void Capitalise() { ::Capitalise(*this); }
    void HandleAllowables() { ::HandleAllowables(*this); }

    bool IsFirstFile = false;
    bool fEncrypted = false;
    bool file_analysed = false;
    bool LanguageWithSpecialCharacters = false;
    bool filename_changed = false;
    std::uint32_t fTextSignature = 0;
    QString unic_str;
    QByteArray ansi;
    std::int32_t fZipnum = 0;
    std::int32_t fChunksToDo = 0;
    TOnUnicodeDeterminedEvent OnUnicodeDetermined;
    std::int32_t CurrentStreamSize = 0;
    TBufferDetailsRec BufferDetailsRec;
    qint64 StartReadingFromByte = 0;
    qint64 KnownBytePosition = 0;
    std::uint32_t SpareBufferSize = 10000;
    T1LongintList *JumpList = nullptr;
    QDateTime FileDate;
    double TextualDateAndTime = 0;

protected:
    // The steps of one text.
    // Measures the text through the loader: the chunks to do and the text's size.
    void analyseText(TMyMemoryStream &loader);
    std::int32_t ReadAndProcessOneChunk(std::int32_t c, std::int32_t fileNum);
    std::int32_t LoadAndConvertChunk(std::int32_t c);
    std::int32_t DetermineTextFormat();
    // Converts the loaded bytes [from, to) of the block into the working text; gives its
    // character count.
    std::int32_t ConvertChunkToWorkingText(qsizetype from, qsizetype to);
    bool ComputeCharacterKinds();
    void CheckForHTMLStart(const char *start, qsizetype n);
    bool AskToSaveInUnicode(std::uint8_t &options);
    std::uint32_t Lcid() const;
    int LanguageCodePage() const;

    TLantrovexList fThis_List = 0;
    bool fReadTheWholeFile = true;
    QString fFullFilename;
    TUpdateAllFileHandledInfoEvent fOnUpdateAllFileHandledInfo;
    TKindsStore fwchar_kinds_store;
    std::uint16_t *fWCharKindsEnd = nullptr;
    std::unique_ptr<TMyMemoryStream> fLoader;

private:
    // The text's format after the first chunk (4 for both UTF-16 orders), whether its bytes
    // are big-endian, and how many bytes its byte-order mark takes.
    qint64 m_textSize = 0;
    // The text position where the next chunk starts, and the text position of the loader's
    // block.
    qint64 m_pos = 0;
    qint64 m_blockFrom = 0;
    TLXFileFormat m_format = 0;
    bool m_bigEndian = false;
    int m_bomBytes = 0;
    // The on-disk conversion was tried for this text: no second 2, no second question.
    bool m_conversionTried = false;
    TChunkSource m_chunkSource;
    // Decodes ill-formed UTF-8 (each ill-formed part one U+FFFD).
    std::unique_ptr<lx::text::StreamDecoder> m_decoder;
};

// Runs the holder's protocol for one text: set-up, reading, and on 2 the conversion and a
// second set-up and reading. Gives the last result of ReadAndProcess (0 when set-up failed).
std::int32_t ProcessTextWithBufferProcessor(TBufferProcessor &processor,
                                            TChosenFileDetailsFullRec &details,
                                            std::int32_t fileNum);

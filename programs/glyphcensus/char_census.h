#pragma once

// glyphcensus's counting core: it decodes the texts of a run, classifies every UTF-16 code
// unit and counts either the code units (with the letters at the first ten word positions) or
// the chargrams, and builds the rows that the grids, the copy and the conversion work from.
// It takes bytes from any source (a file, a zip member in memory) and holds no widgets.
//
// A text passes through in windows of decoded units: each window keeps a few units of the one
// before it as context and holds back the last units whose kinds depend on what follows, so the
// counts are the same however a file is cut into blocks and pieces.

#include "programs/glyphcensus/char_grams.h"
#include "programs/glyphcensus/char_profile.h"
#include "programs/glyphcensus/text_source.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

enum class TMyAnalysis { characters, chargrams };

// What the counting reads of the language part of the text settings.
struct TCensusLanguage
{
    bool allow_at_end = false;   // mid-word characters may also end a word
    bool allow_at_start = false; // ... or start one
    std::uint32_t lcid = 0x0409;
    bool hyphen_breaks = true;          // hyphens separate words
    QString middle_chars;               // the (up to ten) characters allowed inside words
    bool separators_in_numbers = false; // the number-middle flag of the text settings
};

class CharCensus
{
public:
    // Analysed: counted (on a stop part-way, as far as it got); Stopped: the stop came before
    // any of it was counted.
    enum class FileOutcome { Analysed, Empty, FailedToRead, Stopped };

    CharCensus();
    ~CharCensus();
    CharCensus(const CharCensus &) = delete;
    CharCensus &operator=(const CharCensus &) = delete;

    // Settings of a run; set them before PrepareRun.
    TCensusLanguage li;
    TMyAnalysis analysis = TMyAnalysis::characters;
    int chargram_length = 3; // 2 to 1000
    bool allow_spaces_in_chargrams = false;
    QString header_to_cut;         // empty: nothing is cut
    bool case_insensitive = false; // upper-case the texts first
    int fallback_code_page = 1252; // for locales without an 8-bit code page

    // Clears the tables, counters, last text, chargram tree and lists for a new run.
    void PrepareRun();

    // Decodes, cuts, upper-cases, classifies and counts one text in memory. A text of fewer
    // than 3 bytes is not analysed. Returns true (the text counts as processed) unless the run
    // was stopped before any of it was counted. The caller counts it in files_processed.
    bool AnalyseBuffer(QByteArrayView bytes);
    // The same for a file, read whole up to the block size and in blocks beyond it; on
    // Analysed, files_processed grows by one. A read error part-way keeps what was counted.
    // fileName is a suite name (lx::files): one that is not UTF-8 on disk is opened by its
    // bytes.
    FileOutcome AnalyseFile(const QString &fileName);

    // The steps of counting, for the current window of the text (see above): the kinds of its
    // units, and the counting of every unit that can be counted (textEnds: all of them).
    void ClassifyLastText();
    void CountLastText(bool textEnds);

    // After a run: rebuilds CharDataList and total_characters from the tables.
    void FillCharacterRows();
    // After a chargram run: walks the tree into CharGramList; the number of rows.
    qsizetype FillChargramRows();

    // The encoding summary (LabelFileInfo) and the results label (LabelResults; for a single
    // file, the file name given).
    QString EncodingSummaryText() const;
    QString ResultsLabelText(const QString &fileName) const;
    // The total label after FillCharacterRows / FillChargramRows.
    QString CharactersTotalText() const;
    QString ChargramsTotalText() const;

    // Stop: no further piece of text is counted until the next PrepareRun.
    void RequestStop() { m_stop = true; }
    bool StopRequested() const { return m_stop; }
    // The chargram table passed its memory budget: the run stopped there.
    bool ChargramBudgetExceeded() const { return m_budgetExceeded; }

    // Injectable sizes (tests use small ones): the file block bound, the decoding piece, the
    // chargram memory budget (default: half the physical memory), the kept last text.
    void setBlockBytes(qint64 bytes) { m_blockBytes = std::max<qint64>(1, bytes); }
    void setPieceBytes(qint64 bytes) { m_pieceBytes = std::max<qint64>(1, bytes); }
    void setChargramMemoryBudget(std::int64_t bytes) { m_budget = bytes; }
    void setLastTextLimit(qsizetype units) { m_lastTextLimit = units; }
    // The least time between two yields (ThrottledYield); 0 yields at every point where the
    // work looks at Stop, so that a test can stop it on a counter.
    void setYieldInterval(int ms) { m_yield = ThrottledYield(ms); }
    // Whether text below U+0100 is counted sixteen units at a time where the processor can
    // (the default); tests compare it with the unit-by-unit count.
    void setVectorCounting(bool on) { m_vectorCounting = on; }

    // Counts per code unit, and per word position (1 to 10) and code unit.
    std::int64_t CharacterCount(char16_t unit) const;
    std::int64_t PositionCount(int position, char16_t unit) const;

    // The text of the last file (after cut and upper-casing), at most the last-text limit. A
    // text read from a file is decoded again from the file when first asked for (a run keeps
    // no copy that nobody may look at); a text in memory is copied as it is counted.
    const QString &last_text() const;
    std::int64_t unicode_texts = 0;
    std::int64_t unicode_reversed_texts = 0;
    std::int64_t UTF8_Texts = 0;
    std::int64_t files_processed = 0;

    TCharDataList CharDataList;
    TCharGramList CharGramList;
    TCharGramTree CharGramTree;

private:
    enum class SourceResult { Counted, ReadError, Stopped };
    struct TextRun
    {
        SourceResult result = SourceResult::Counted;
        bool completed = false; // the text was read to its end
        qsizetype pieces = 0;   // decoded pieces counted
        // UTF-8, of the bytes decoded: none ill-formed; some from 0x80 on.
        bool wellFormed = true;
        bool beyondAscii = false;
    };
    SourceResult analyseSource(glyphcensus::ByteSource &source);
    // Counts the text once (delta 1) or takes a count back (delta -1): at most pieces decoded
    // pieces (-1: all, and the units held back at the end); with verify, stops at the first
    // piece whose bytes are not well-formed UTF-8. The first firm pieces (-1: all) are counted
    // whatever Stop says.
    TextRun countText(glyphcensus::ByteSource &source, const glyphcensus::TextEncoding &encoding,
                      std::int64_t cutAt, bool verify, int delta, qsizetype pieces,
                      qsizetype firm = 0);
    // Whether the code page reads bytes below 0x80 as ASCII.
    bool asciiTransparent(int codePage);
    bool stopping() const { return m_stop && !m_ignoreStop; }
    bool findHeader(glyphcensus::ByteSource &source, const glyphcensus::TextEncoding &encoding,
                    std::int64_t &cutAt);
    void beginText();
    bool takeDecoded(QStringView units);
    void pushUnits(QStringView units);
    void unitsAdded(qsizetype from);
    void buildFastKinds();
    // Builds the fast kinds table on first use.
    void ensureFastKinds()
    {
        if (!m_fastKindsBuilt) {
            buildFastKinds();
            m_fastKindsBuilt = true;
        }
    }
    std::uint16_t exactKind(qsizetype i) const;
    std::uint16_t originalKind(qsizetype i) const;
    void countCharacters(qsizetype from, qsizetype to);
    void countChunk(qsizetype from, qsizetype to);
    void countChargrams(qsizetype from, qsizetype to);
    // FixedLength: the chargram length when the loop is built for one (0: any).
    template <int FixedLength> void countChargramsOf(qsizetype from, qsizetype to);
    bool isMiddle(char16_t c) const;
    void yieldNow();
    // UTF-8 counted straight from its bytes where it can (see countUtf8Blocks), through the
    // window elsewhere; returns the units of the piece. Only for characters, without header
    // cut or upper-casing, and where the processor can.
    bool countsUtf8Directly(const glyphcensus::TextEncoding &encoding) const;
    qsizetype countUtf8Piece(lx::text::StreamDecoder &decoder, QByteArrayView bytes, bool last);

    // The two count tables in one, sixteen counters per code unit (two cache lines), so that
    // counting a unit is one increment: [0] not a letter, [1] to [10] word positions 1 to 10,
    // [11] beyond the tenth letter; [12] to [15] unused. A unit's count is their sum. The
    // table comes zeroed from calloc, so that only the pages of the units a run meets are ever
    // touched; a run that counted into it gets a fresh one.
    struct FreeCounts
    {
        void operator()(std::int64_t *p) const { std::free(p); }
    };
    std::unique_ptr<std::int64_t[], FreeCounts> m_counts;
    bool m_countsTouched = false;
    // Which blocks of 256 units have been counted at all: reading the counts of the others
    // (most of the table) would touch memory for nothing.
    std::array<std::uint8_t, 256> m_blockSeen{};
    std::vector<std::uint16_t> fwchar_kinds;

    // The run's classification: the locale's table with two marks for the exact path
    // (0x8000 a middle character, 0x4000 a surrogate).
    std::vector<std::uint16_t> m_fastKinds;
    bool m_fastKindsBuilt = false;
    // Units below 0x100 by the same table: letters, and those that take the exact path.
    std::array<std::uint8_t, 32> m_letterBits{};
    std::array<std::uint8_t, 32> m_markBits{};
    bool m_vectorCounting = true;
    QString m_middle;
    // Bytes below 0x100 for counting UTF-8 directly: bit 0 a letter, bit 1 a middle character.
    std::array<std::uint8_t, 256> m_byteKinds{};
    // Counting UTF-8 directly: the window's units are all counted, and what the direct count
    // carries (the last unit, as the window's context when the text goes back to it).
    bool m_direct = false;
    bool m_directHigh = false; // a byte from 0x80 on was counted directly
    bool m_directCounted = false;
    bool m_directLetter = false;
    char16_t m_directUnit = 0;
    // The bytes the window takes before direct counting is tried again.
    static constexpr qsizetype kDefaultWindowBytes = 64;
    qsizetype m_windowBytes = kDefaultWindowBytes;

    // The current text.
    QString m_window;
    qsizetype m_done = 0;         // window units already counted (context)
    bool m_atTextStart = true;    // the window begins with the text's first unit
    unsigned m_position = 0;      // word position of the last counted unit (0: no letter)
    std::int64_t m_skipUnits = 0; // decoded units still to drop (header cut)
    QString m_caseCarry;          // a high surrogate held back for upper-casing
    // The last text: the copy (a text in memory), or how to decode it again (a file).
    struct LastTextSource
    {
        QString file; // empty: the copy is the last text
        glyphcensus::TextEncoding encoding;
        std::int64_t cutAt = -1;
        bool caseInsensitive = false;
        qint64 blockBytes = 0;
        qint64 pieceBytes = 0;
        qsizetype units = 0; // the units it had, at most the limit
    };
    QString decodedAgain(const LastTextSource &from) const;
    mutable QString m_lastText;
    mutable LastTextSource m_lastSource;
    QString m_sourceFile; // the file being analysed (empty: a text in memory)
    QString m_key;
    QByteArray m_readBuffer; // file blocks, reused from file to file

    ThrottledYield m_yield;
    std::int64_t m_delta = 1;  // 1 counting, -1 taking a count back
    bool m_ignoreStop = false; // a count taken back, or counted again, must not stop half-way
    int m_transparentPage = 0;
    bool m_transparent = true;
    bool m_stop = false;
    bool m_budgetExceeded = false;
    qint64 m_blockBytes = glyphcensus::kDefaultBlockBytes;
    qint64 m_pieceBytes = glyphcensus::kDefaultPieceBytes;
    std::int64_t m_budget;
    qsizetype m_lastTextLimit = 8 * 1024 * 1024;
};

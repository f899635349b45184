/*
 * Turns the hits that a search engine reports in a chunk of text into concordance lines. For each
 * hit a window of text is cut and compacted, its words get positions around the hit, context and
 * exclusion words are tested, tags are gathered and the line joins the list. These steps share the
 * line buffer, its character kinds and the table of positions, so their order matters.
 * KwickerRunState holds what outlives a single hit, such as the units whose ends are awaited. A
 * second route rebuilds the text of one known line from its byte position, without searching.
 */
#include "concordance/kwicker_buffer_processor.h"

#include "concordance/concordance_holder.h"
#include "concordance/concordance_list.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/lantro_minimal_progress.h"
#include "framework/tag_handling_general.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/text/codepages.h"
#include "platform/text/file_format.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

// The source sits in a function-local static, so it exists from the first call on, whatever order
// static objects are initialised in.
TConcordanceRandomSource &randomSource()
{
    static TConcordanceRandomSource source;
    return source;
}

// Gives a number from 0 to range - 1; a range of 0 or 1 gives 0 without drawing. The answer of an
// installed source is reduced modulo the range, so it fits even when the source ignores its
// argument.
std::uint32_t randomBelow(std::uint32_t range)
{
    if (range <= 1)
        return 0;
    if (randomSource())
        return randomSource()(range) % range;
    // Seeded from the clock once, at the first draw made without an installed source; later draws
    // continue the same sequence.
    static std::mt19937 generator(
        std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    return std::uniform_int_distribution<std::uint32_t>(0, range - 1)(generator);
}

// A colour as the lines keep it: 0x00BBGGRR.
std::int32_t colourRef(const QColor &c)
{
    return std::int32_t(std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 |
                        std::uint32_t(c.blue()) << 16);
}

// The word characters of the context-word walk: the alpha flag alone or the digit flag alone.
inline bool walkWordKind(std::uint16_t k)
{
    // Both flags together, 0x104, equal neither value, so such a character counts as outside a
    // word just like one with neither flag.
    const std::uint16_t m = k & 0x104;
    return m == 0x100 || m == 4;
}

} // namespace

// randomBelow looks at the source at each draw, so a new one takes effect at once and an empty one
// brings back the built-in generator.
void SetConcordanceRandomSource(TConcordanceRandomSource source)
{
    randomSource() = std::move(source);
}

// One state serves the whole program. Each processor's constructor resets it, so its values belong
// to the processor built last.
TKwickerRunState &KwickerRunState()
{
    static TKwickerRunState state;
    return state;
}

TKwickerBufferProcessor::TKwickerBufferProcessor(
    TConcordanceHolder *holder, bool isFirstFile, TKwickerShowIndividualProgress progress,
    TSearchWordItems *searchWords, TContextWordItems *contextWords,
    TExclusionWordItems *exclusionWords, TTagContextWordItems *tagContextWords,
    TSearchAndDoEngine *engine, TLantrovexList listType, bool requiringPrecomposedCharacters,
    bool doingSWsOneAtATime, bool encrypted, T1LongintList *jumpList, const QString &fullFilename,
    std::int32_t zipnum, double textualDateAndTime, const QDateTime &fileDate,
    TTextTagHandler *tagHandler)
    : TBufferProcessor(
          holder, isFirstFile, requiringPrecomposedCharacters, encrypted, listType, jumpList,
          fullFilename, zipnum, textualDateAndTime, fileDate, tagHandler,
          [this](TLXFileFormat f) { UnicodeMatchTo(f); },
          [holder](bool first) {
              // The base class is handed callbacks, and this one checks the holder because a
              // processor may be built without one.
              if (holder)
                  holder->UpdateAllFileHandledInfo(first);
          }),
      m_holder(holder), m_list(holder ? holder->Concordance() : nullptr),
      fKwickerShowIndividualProgress(progress ? std::move(progress)
                                              : [](std::int32_t, const QString &) {}),
      fSearchWordItems(searchWords), fContextWordItems(contextWords),
      fExclusionWordItems(exclusionWords), fTagContextWordItems(tagContextWords),
      fSearchAndDoEngine(engine), DoingSWsOneAtATime(doingSWsOneAtATime)
{
    // The gap between hits and the punctuation switch come from the shared settings, while line
    // length, horizons and word tests below come from the holder's own settings when there is a
    // holder.
    TConcSettingsRec32 shared{};
    GetConcSaveRec(&shared);
    allowed_last_word_gap = shared.allowed_last_word_gap;
    // A negative gap switches the nearness checks off; a gap of 0 still drops a hit with the same
    // word number as the one before.
    Checking_avoid_hits_within_X_chars = allowed_last_word_gap >= 0;
    fSkipPunctuation = shared.skip_punctuation != 0;

    TKwickerRunState &state = KwickerRunState();
    state.list = m_list;
    state.unitEndPending.fill(false);
    // Starting from the present count keeps RecordUnitEnd away from lines that were in the list
    // before this processor, whose unit numbers belong to other texts.
    state.savedLineCount.fill(m_list ? m_list->Count() : 0);
    state.lineTagHandler = tagHandler;
    state.tagWithOwnStyleMet = false;

    fRandomising = GetRandomising();
    // At least 1, so that randomBelow gives 0 and every hit is kept when no range has been set.
    fRandomRange = std::max<std::int32_t>(GetRandomRange(), 1);

    const TConcSettingsRec32 &s = holder ? holder->fSettings : shared;
    SetCharactersToSaveOnDisk(s.characters_to_save_on_disk);
    const TCollocHorizons context = HorizonsOf(s.context_horizons);
    const TCollocHorizons colloc = HorizonsOf(s.collocate_horizons);
    // Spans are indices into the table of positions, which runs from 0 to 101 with the hit at 50;
    // smaller indices lie to its left and larger ones to its right.
    context_spans[0] = CollocSpan(context, false);
    context_spans[1] = CollocSpan(context, true);
    colloc_spans[0] = CollocSpan(colloc, false);
    colloc_spans[1] = CollocSpan(colloc, true);
    // With exclusion words off both limits fall on the hit itself, so they never widen the range
    // that StoreSortPositions works out.
    state.exclusionLeft = s.exclusion_words_in_use ? context_spans[0] : TConcordance_span(50);
    state.exclusionRight = s.exclusion_words_in_use ? context_spans[1] : TConcordance_span(50);

    const std::uint32_t lcid = holder ? std::uint32_t(holder->TextSettings().lang.lcid) : 1033u;
    if (s.context_words_in_use) {
        // The engine exists only while the setting is on, which is why PassesContextTests checks
        // the pointer as well as the setting.
        fContextEngine = std::make_unique<TAdditionalSearchAndDoEngine>(true, lcid);
        fContextEngine->SetContext_exact_gap_required(s.context_horizon);
    }
    if (s.exclusion_words_in_use) {
        fExclusionEngine = std::make_unique<TAdditionalSearchAndDoEngine>(true, lcid);
        fExclusionEngine->SetContext_exact_gap_required(s.context_horizon);
    }
}

TKwickerBufferProcessor::~TKwickerBufferProcessor()
{
    // The run state outlives this processor, so the borrowed pointer to the tag handler is dropped
    // here; the methods that read it accept null.
    KwickerRunState().lineTagHandler = nullptr;
}

// Sets the line length, held between 0 and kMaxLineCharacters, and sizes both line buffers to it.
// Their present contents are lost, so it must not be called between building a line and using it.
void TKwickerBufferProcessor::SetCharactersToSaveOnDisk(int n)
{
    fCharactersToSaveonDisk = std::clamp(n, 0, kMaxLineCharacters);
    // The three extra places hold the two spaces and the zero that end a compacted line: a length
    // of 1000 gives 1003. SetContextWindow also writes its space and zero there when the window
    // reaches the full length.
    ftemp_wchar_kinds.assign(std::size_t(fCharactersToSaveonDisk) + 3, 0);
    m_line.assign(std::size_t(fCharactersToSaveonDisk) + 3, 0);
}

// The list grows with zeros up to the index asked for. The index must not be negative, and the
// reference holds only until a later call makes the list grow.
std::int32_t &TKwickerBufferProcessor::HitsOfSearchWord(int i)
{
    QList<std::int32_t> &counts = m_list->sws_found_counter;
    if (i >= counts.size())
        counts.resize(i + 1, 0);
    return counts[i];
}

// Gives 0 when the text cannot be used and otherwise the base class's result. The base must run
// first, as the size test and tag flags below depend on what it found.
std::int32_t TKwickerBufferProcessor::SetupTheBuffer()
{
    const std::int32_t result = TBufferProcessor::SetupTheBuffer();
    if (result == 0)
        return 0;
    // Lines keep 32-bit byte positions: a text past them is refused, not read with wrong ones.
    if (WH && WH->filechanges.text_size > INT32_MAX) {
        const QString text = QStringLiteral("%1 is too large to concordance (%2 bytes)")
                                 .arg(fFullFilename)
                                 .arg(WH->filechanges.text_size);
        AddToLogFile(text, true);
        lx::ErrorMessage(nullptr, text);
        return 0;
    }
    // The exclusion and context engines are optional and the main one is absent when a line is
    // read again, so each pointer is tested.
    for (TSearchAndDoEngine *e :
         {fSearchAndDoEngine, static_cast<TSearchAndDoEngine *>(fExclusionEngine.get()),
          static_cast<TSearchAndDoEngine *>(fContextEngine.get())})
        if (e)
            e->ClearChunkTextStats();
    if (fSearchAndDoEngine)
        fSearchAndDoEngine->ClearTextStats();
    // A line read again leaves the run's hit counts alone.
    if (fSearchWordItems && !fKnownKwickerEntryPtr)
        fSearchWordItems->ClearHits();
    if (m_holder) {
        // This is a copy of the holder's settings, and mode refers into it. A change to mode
        // reaches the holder only through SetTextSettings below.
        TTextsett_rec32 t = m_holder->TextSettings();
        std::uint8_t &mode = t.kwicker_tag_handling[0];
        // This is decided from the mode as the user set it, before promotion can raise it below.
        Retaining_Section_Starts = (mode == 1 || mode == 3) && fTagHandler &&
                                   (fTagHandler->HasSectionTags || fTagHandler->HasMediaTags);
        if (Has_ignoreTags) {
            TConcSettingsRec32 shared{};
            GetConcSaveRec(&shared);
            // With promotion on, mode 0 becomes 2, and then 3 if tags are wanted; both end in
            // marking. Without promotion mode 0 stays and the ignored tags are blanked. A mode
            // above 3 leaves Blank_or_Mark_Ignores as it was.
            if (m_holder->fSettings.tags_promote_mode && mode == 0)
                mode = 2;
            if (GetTagsWanted() > 0 && m_holder->fSettings.tags_promote_mode)
                mode = 3;
            if (mode == 0)
                Blank_or_Mark_Ignores = ign_blank_them;
            else if (mode <= 3)
                Blank_or_Mark_Ignores = ign_mark_them;
            m_holder->SetTextSettings(t);
        }
    }
    TConcSettingsRec32 shared{};
    GetConcSaveRec(&shared);
    fSkipPunctuation = shared.skip_punctuation != 0;
    Retaining_TagFileTags = false;
    Removing_Punctuation = false;
    return result;
}

void TKwickerBufferProcessor::HandleTextStatsAtEndOfBuffer(std::int32_t thisChunk,
                                                           std::int32_t chunks)
{
    if (global_keeping_log)
        AddToLogFile(QStringLiteral("End of buffer %1 of %2: hits so far = %3")
                         .arg(thisChunk)
                         .arg(chunks)
                         .arg(m_list ? m_list->Count() : 0),
                     true);
}

// Tells whether a character of the chunk is a two-byte unit, whatever the 8 in the name suggests.
// A four-byte UTF-8 sequence then counts as two characters instead of one.
bool TKwickerBufferProcessor::Unicode8() const
{
    return CharSize == 2;
}

void ConvertLineToUnicode(TConcordanceEntry &line)
{
    // A line already converted is left alone, as a second pass would double its byte position
    // again.
    if (line.data().base.converted_to_Unicode)
        return;
    line.ConvertEntryToUnicode(GetSystemAnsiCodePage());
    // A converted line's byte position is doubled, as reading it again halves it.
    std::int32_t &bytes = line.mutableData().base.byte_position;
    // A position of 700 becomes 1400. The doubling is done in 64 bits and capped, since any
    // position above half of INT32_MAX would overflow the 32-bit field.
    bytes = std::int32_t(std::min<qint64>(2 * qint64(bytes), INT32_MAX));
}

// Brings the list's format into line with a text about to be read. A list that is already UTF-16
// stays so, and an 8-bit list keeps its first 8-bit format when a text in another one follows.
void TKwickerBufferProcessor::UnicodeMatchTo(TLXFileFormat newFormat)
{
    if (!m_list)
        return;
    const TLXFileFormat f = m_list->GetTextFormat();
    if (newFormat != f && f != lxformat::Unicode) {
        // 8-bit lines already made are turned into UTF-16 once; the list then says so, so that
        // a later chunk does not convert them again.
        if (newFormat == lxformat::Unicode) {
            // Format 0 means that none has been set yet, so there are no 8-bit lines to convert
            // and the list is only marked.
            if (f != 0)
                for (int i = 0; i < m_list->Count(); ++i)
                    ConvertLineToUnicode(*m_list->Line(i));
            m_list->SetUnicode(true);
        } else if (f == 0) {
            m_list->SetTextFormat(newFormat);
        }
    }
    if (m_list->GetTextFormat() == lxformat::Unicode && m_holder)
        m_holder->texts_in_unicode = 1;
    // These engines follow the list's format, which may differ from that of the text just opened.
    for (TAdditionalSearchAndDoEngine *e : {fExclusionEngine.get(), fContextEngine.get()})
        if (e)
            e->SetTextFormat(std::uint8_t(m_list->GetTextFormat()));
}

// Finds the place in the file of a character of the chunk: two bytes a unit in UTF-16, a walk over
// the sequences in UTF-8, and one byte a character otherwise. RebuildKnownLine does the reverse,
// so the two must count characters alike.
qint64 TKwickerBufferProcessor::BytePositionOf(qsizetype charIndex)
{
    const TChunkSource &src = ChunkSource();
    const bool converted = WH && WH->filechanges.converted_to_unicode;
    qint64 byte = 0;
    if (src.format == lxformat::Unicode) {
        byte = src.fileByte + 2 * qint64(charIndex);
    } else if (src.format == lx::text::detected::Utf8 && src.bytes) {
        // The bytes of the characters before it: a four-byte sequence is two UTF-16 units in a
        // converted text and one character in an 8-bit one; an ill-formed byte is one.
        qsizetype c = m_byteCursorChar;
        qint64 b = m_byteCursorByte;
        // The cursor remembers the last answer, so hits in rising order need one walk over the
        // chunk. An earlier index, as when the next search word starts again from the top, walks
        // from the beginning.
        if (charIndex < c) {
            c = 0;
            b = 0;
        }
        // For sequences of one, two and three bytes, index 2 is reached after 1 + 2 bytes, so the
        // result is the chunk's first byte plus 3.
        while (c < charIndex && b < src.count) {
            const unsigned char x = src.bytes[b];
            int len = std::max(1, lx::text::Utf8SequenceLength(x));
            for (int j = 1; j < len; ++j)
                if (b + j >= src.count || (src.bytes[b + j] & 0xC0) != 0x80)
                    len = 1;
            const int units = len == 4 && Unicode8() ? 2 : 1;
            // An index on the second unit of a surrogate pair gets the first byte of its sequence,
            // because half a sequence has no place of its own.
            if (c + units > charIndex)
                break;
            c += units;
            b += len;
        }
        m_byteCursorChar = c;
        m_byteCursorByte = b;
        byte = src.fileByte + b;
    } else {
        byte = src.fileByte + charIndex;
    }
    // Positions in a converted text are kept doubled, as in ConvertLineToUnicode, and the code
    // that goes back to the file halves them.
    return converted ? 2 * byte : byte;
}

// Searches one chunk for each search word in turn, or rebuilds the known line when the file number
// is negative. False stops the work and is given only at a panic state of 2 or more; a state of 1
// ends the loop over the search words but still gives true.
bool TKwickerBufferProcessor::ProcessAChunkOfFile(std::int32_t filenum, std::int32_t /*chunk*/,
                                                  std::int32_t /*chunks*/)
{
    if (global_panic_state >= 2) {
        if (global_keeping_log)
            AddToLogFile(QStringLiteral("**** ") + lx::Res(u"_LXPanicMode") +
                             QStringLiteral(" = ") + QString::number(global_panic_state),
                         true);
        return false;
    }
    // KwickerData reads with file number -1 and a known record, so no search engine is needed on
    // this route.
    if (filenum < 0 && fKnownKwickerEntryPtr) {
        RebuildKnownLine();
        return true;
    }
    if (!m_list || !fSearchAndDoEngine || !fSearchWordItems)
        return true;
    // The number this text will have if it gets lines: one more than the texts already listed with
    // a search word.
    fCurrent_filenum = (m_holder ? m_holder->fTextFilesWithSearchWord()->Count() : 0) + 1;
    // The cursor counts from the start of a chunk, so a value left by the previous chunk would
    // give wrong byte positions.
    m_byteCursorChar = 0;
    m_byteCursorByte = 0;
    TSearchAndDoEngine &engine = *fSearchAndDoEngine;
    engine.SetCodePage(GetSystemAnsiCodePage());
    engine.SetArrayOfTagsFound({});
    engine.PrepareForConcordancing(
        fFullFilename, StartOfText, fwchar_kinds, fWCharKindsEnd,
        WH ? WH->filechanges.text_size : 0, ValidBufferCharacters, ChunkSource().fileByte,
        CharSize == 2, fSkipPunctuation,
        [this](const TSearchFound &f) {
            // The verdict on the hit is not passed on to the engine; an early stop is asked for
            // through FoundEnough.
            DoSearchFound(f);
            return true;
        },
        [this](const TSearchStatsRec &s) { DoWordCount(s); });
    const int wanted = m_holder ? m_holder->fSettings.entries_wanted_per_sw : INT32_MAX;
    // Lines from here on belong to this chunk, which bounds the comparison between search words
    // below.
    const int firstLine = m_list->Count();
    const int n = fSearchWordItems->Count();
    // The text's last chunk ends the units still open, so that each search word's lines in
    // them get their values.
    const TChunkSource &src = ChunkSource();
    const bool lastChunk = WH && src.fileByte + src.count >= WH->filechanges.text_size;
    for (int i = 0; i < n; ++i) {
        if (global_panic_state != 0)
            break;
        // A selected index of 0 or more limits the search to that one word; a negative one lets
        // them all through.
        if (fSearchWordItems->SelectedIndex >= 0 && fSearchWordItems->SelectedIndex != i)
            continue;
        engine.CurrentSearchWordIndex = i;
        m_currentSW = i;
        MyYieldProcess();
        // A word that already has its wanted number of lines is not searched for again in later
        // chunks.
        if (HitsOfSearchWord(i) < wanted) {
            const int thisLine = m_list->Count();
            // Any negative number means that there is no earlier hit. Resetting it keeps one
            // search word's last hit from suppressing the next word's first.
            last_hit_word_num = -1000;
            engine.ClearChunkTextStats();
            engine.SearchAndDo(*fSearchWordItems, i);
            if (lastChunk)
                engine.ReportOpenUnitEnds();
            // The lines this word has just added are compared with those that earlier words added
            // in the same chunk. The first word has none before it.
            if (Checking_avoid_hits_within_X_chars && i > 0)
                DropHitsNearEarlierSearchWords(firstLine, thisLine, m_list->Count());
        }
        if (n > 10 && global_progress)
            global_progress->ProgressShortMessageOutOf(fSearchWordItems->TypedInWord(i), i, n);
    }
    engine.CopyAChunkTextStats();
    return global_panic_state < 2;
}

// Turns one hit into a record and returns whether it became a line. The cheap refusals come first,
// then the text, the word positions, the context tests and the last checks in AcceptHit, each
// using what the step before left in the shared buffers.
bool TKwickerBufferProcessor::DoSearchFound(const TSearchFound &found)
{
    const int wanted = m_holder ? m_holder->fSettings.entries_wanted_per_sw : INT32_MAX;
    if (m_list->EnoughLines(wanted)) {
        fSearchAndDoEngine->FoundEnough();
        return false;
    }
    // Only a draw of 0 keeps the hit, so a range of 5 keeps about one hit in five.
    if (fRandomising && randomBelow(std::uint32_t(fRandomRange)) != 0)
        return false;
    const int i = found.SearchWordIndex;
    try {
        TKwickerEntryRec rec;
        TKwickerEntryRecBase &b = rec.base;
        b.sentinel = 500;
        b.extras = found.Stats;
        b.ExtraKwickerEntryDatNum = 2;
        b.byte_position =
            std::int32_t(std::min<qint64>(BytePositionOf(found.CharIndex), INT32_MAX));
        b.percent_of_file = found.Percent;
        b.has_percent = 1;
        b.converted_to_Unicode = WH ? WH->filechanges.converted_to_unicode : 0;
        // The words counted before this chunk, the words before the hit within it, and one for the
        // hit itself: 1200 + 34 + 1 gives 1235.
        b.word_num = std::int32_t(Global_OneFilesStats[0]) + found.Stats.values[0] + 1;
        b.filenum_1_based_original = fCurrent_filenum;
        b.hit_characters = std::int32_t(found.HitLength);
        int midpoint = 0;
        int extra = 0;
        // This must come before StoreSortPositions, which reads the character kinds and the line
        // length that it leaves behind.
        BuildConcLineText(fSearchWordItems->GetSpacesInSW(i), found, midpoint, extra,
                          rec.conc_line);
        b.midpoint = std::int16_t(midpoint);
        b.conc_line_chars = std::int32_t(rec.conc_line.size());
        const bool swTag =
            i >= 0 && i < fSearchWordItems->Count() && fSearchWordItems->GetSWR(i).contains_a_tag;
        StoreSortPositions(rec, midpoint, extra, m_lineLength, b.hit_characters, swTag);
        b.sw_contains_a_tag = swTag ? 1 : 0;
        if (PassesContextTests(rec, i))
            return AcceptHit(rec, i);
        return false;
    } catch (const std::exception &) {
        // Whatever went wrong while the line was made, the caller gets this one message and the
        // original text is dropped.
        throw std::runtime_error(lx::Res(u"_LXSearchCopyProblem").toStdString());
    }
}

// Cuts at most the line length around the hit, hides and closes up what is not to be shown, and
// leaves the text in m_line with matching kinds in ftemp_wchar_kinds. It returns where the hit now
// starts and by how much the whitespace removed differs from the search word's own spaces.
void TKwickerBufferProcessor::BuildConcLineText(int spacesInSW, const TSearchFound &found,
                                                int &midpoint, int &extraWhitespace, QString &line)
{
    const int n = fCharactersToSaveonDisk;
    // Clearing both buffers first means that an early return leaves an empty line and not the
    // previous hit's text.
    std::fill(m_line.begin(), m_line.end(), char16_t(0));
    std::fill(ftemp_wchar_kinds.begin(), ftemp_wchar_kinds.end(), std::uint16_t(0));
    midpoint = 0;
    extraWhitespace = 0;
    line.clear();
    m_lineLength = 0;
    // The window may not run beyond the character kinds, even where the buffer holds more
    // characters than that.
    const qsizetype valid =
        fwchar_kinds && fWCharKindsEnd
            ? std::min<qsizetype>(ValidBufferCharacters, fWCharKindsEnd - fwchar_kinds)
            : 0;
    const qsizetype hit = found.CharIndex;
    // For a length of 1000, a hit at 5000 gives a window starting at 4500. A hit at 300 has only
    // 300 characters before it, so the window starts at 0 and the rest goes to the right.
    qsizetype half = n / 2;
    if (hit - half < 0)
        half = hit;
    qsizetype first = hit - half;
    qsizetype count = std::min<qsizetype>(n, valid - first);
    if (count <= 0 || !StartOfText)
        return;
    if (CharSize == 2) {
        // The window never splits a surrogate pair at either end.
        const auto *w = static_cast<const char16_t *>(StartOfText);
        // The start moves on by one and half shrinks by one, so that half still points at the hit
        // within the window.
        if (half > 0 && QChar::isLowSurrogate(w[first])) {
            ++first;
            --half;
            --count;
        }
        if (count > 0 && QChar::isHighSurrogate(w[first + count - 1]))
            --count;
        if (count <= 0)
            return;
    }
    // The kept tags of the window get their tag numbers in the kinds, so that the line shows
    // them; the chunk is read without that step.
    if (GetTagsWanted() > 0 && fTagHandler)
        fTagHandler->CheckBufferForTagFileMarkup(
            ttho_keep, false, 1, static_cast<char *>(StartOfText) + first * CharSize,
            fwchar_kinds + first, ftag_clearing_max, first, count);
    // The window's kinds and text, the text in UTF-16 whatever the chunk's width (an 8-bit
    // character as the unit of its byte, so that the line is the list's Latin-1 form).
    std::memcpy(ftemp_wchar_kinds.data(), fwchar_kinds + first,
                std::size_t(count) * sizeof(std::uint16_t));
    if (CharSize == 2) {
        std::memcpy(m_line.data(), static_cast<const char16_t *>(StartOfText) + first,
                    std::size_t(count) * 2);
    } else {
        const auto *bytes = static_cast<const unsigned char *>(StartOfText) + first;
        for (qsizetype j = 0; j < count; ++j)
            m_line[std::size_t(j)] = char16_t(bytes[j]);
    }
    const auto hitStart = std::int32_t(half);
    // A hit longer than the rest of the window is cut off at the window's end.
    const auto hitLength = std::int32_t(std::min<qsizetype>(found.HitLength, count - half));
    if (m_holder) {
        const TIgnore_tag &ig = m_holder->TextSettings().ignore_tags;
        if (ig.opening[0] != 0 && ig.closing[0] != 0)
            TConcAssembly::HideUntaggedTagText(hitStart, m_line.data(), ftemp_wchar_kinds.data(),
                                               0x800, char16_t(1), hitLength, std::int32_t(count),
                                               true);
    }
    std::int32_t gaps = 0;
    // Source and target are the same buffers, so the text and its kinds are closed up in place.
    // The result is the hit's new index, which can be smaller than hitStart.
    const std::int32_t at = TConcAssembly::CompactLineText(
        hitStart, hitStart + hitLength, m_line.data(), m_line.data(), &gaps,
        ftemp_wchar_kinds.data(), ftemp_wchar_kinds.data() + count, ftemp_wchar_kinds.data(),
        std::int32_t(count), true);
    // The compacted line ends with two spaces and a zero; its kinds end there too.
    int z = 0;
    // The buffer has n + 3 places, so the scan stays inside it even when no zero turns up early.
    while (z < n + 2 && m_line[std::size_t(z)] != 0)
        ++z;
    // With 80 characters of text the zero is at 82, so the line length is 80 while the stored text
    // keeps the two spaces, as far as the line limit allows.
    m_lineLength = std::max(z - 2, 0);
    // A kind of 0 marks the line's end for the forward scan in FillSortPositions, so nothing left
    // over may follow the text.
    std::fill(ftemp_wchar_kinds.begin() + m_lineLength, ftemp_wchar_kinds.end(), std::uint16_t(0));
    midpoint = at < 0 ? 0 : at;
    extraWhitespace = gaps - spacesInSW;
    line = QString(reinterpret_cast<const QChar *>(m_line.data()), std::min(z, n));
}

// Works out the range of positions to fill and shares them out: 45 to 55 go to the record's fixed
// array and those further out to its two lists.
void TKwickerBufferProcessor::StoreSortPositions(TKwickerEntryRec &rec, int midpoint,
                                                 int extraWhitespace, int lineChars, int hitLength,
                                                 bool swContainsTag)
{
    const TKwickerRunState &state = KwickerRunState();
    // The range is at least 45 to 55, so the fixed array is filled even with narrow horizons. It
    // then widens to the furthest horizon in use: a collocate span of 40 puts positions 40 to 44
    // in the left list.
    int left = std::min<int>(context_spans[0], 45);
    int right = std::max<int>(context_spans[1], 55);
    left = std::min<int>(left, state.exclusionLeft);
    right = std::max<int>(right, state.exclusionRight);
    left = std::max(std::min<int>(left, colloc_spans[0]), 0);
    right = std::min(std::max<int>(right, colloc_spans[1]), 101);
    FillSortPositions(midpoint, extraWhitespace, left, right, hitLength, lineChars, swContainsTag);
    rec.other_left_collocs.Clear();
    rec.other_right_collocs.Clear();
    for (int p = left; p <= right; ++p) {
        if (p < 45)
            rec.other_left_collocs.Add(fTempSortPositionsArray[std::size_t(p)]);
        else if (p > 55)
            rec.other_right_collocs.Add(fTempSortPositionsArray[std::size_t(p)]);
        else
            rec.base.fixed_sort_positions[p - 45] = fTempSortPositionsArray[std::size_t(p)];
    }
}

// Gives each position from left to right its start as an offset from the hit, its length, its tag
// and its barrier. The barrier describes the gap on the hit's side for words to the left, and the
// gap after the word for the hit and words to the right; SetContextWindow relies on this.
void TKwickerBufferProcessor::FillSortPositions(int midpoint, int extraWhitespace, int left,
                                                int right, int hitLength, int lineChars,
                                                bool swContainsTag)
{
    const int X = midpoint;
    const std::uint16_t *kinds = ftemp_wchar_kinds.data();
    auto &pos = fTempSortPositionsArray;
    // Positions without a word point to the line's edge with length 0: in a line of 200 characters
    // with the hit at 80, those on the left get -80 and the others 120.
    for (int p = 0; p < 102; ++p)
        pos[std::size_t(p)] = TSortInfoRec{std::int16_t(p < 50 ? -X : lineChars - X), 0, 0, 0};

    // Left of the hit, word by word back to the left horizon or the line's start.
    std::int32_t idx = X;
    int p = 50;
    int boundary = 0;
    std::int32_t prevWordStart = X;
    for (;;) {
        std::int32_t t = 0;
        m_asm.TwoTagsMet = 0;
        std::int32_t w = m_asm.ScanWordBack(kinds, &idx, &t);
        if (m_asm.TwoTagsMet) {
            // When the scan ran over two tags, the word gives back characters from its left end
            // until it starts at the tag nearer to it, and t shrinks with it without going below
            // 0.
            const std::uint16_t firstTag = m_asm.LastTagNumber;
            while (w > 0 && idx >= 0 && (kinds[idx] & 0x7FF) != firstTag) {
                ++idx;
                --w;
                t = std::max(t - 1, 0);
            }
        }
        TSortInfoRec &r = pos[std::size_t(p)];
        r.Tag_number_1Based = std::uint8_t(m_asm.LastTagNumber);
        // A search word that contains a tag starts at the tag itself; any other word starts after
        // the t characters of its tags.
        const bool tagFirst = p == 50 && swContainsTag && (kinds[X] & 0x800) != 0;
        // The backward scan stops one place before the word, hence the + 1.
        r.start_position = std::int16_t(idx - X + 1 + (tagFirst ? 0 : t));
        r.coll_length = std::int16_t(w);
        r.barrier = Tcollocates_stop_at(boundary);
        // The start of the hit is kept for the walk to the right, which measures position 50 from
        // here.
        if (p == 50)
            prevWordStart = idx + 1;
        // An index below 0 means that the line's start has been reached, so no gap is left to
        // scan.
        if (p <= left || idx < 0)
            break;
        --p;
        std::int32_t done = 0;
        boundary = m_asm.ScanGapBack(kinds, &idx, &done);
        if (done)
            break;
    }

    // Right of it: the hit's own words stay position 50; each further word takes the next.
    idx = X;
    p = 51;
    boundary = 0;
    // The whitespace taken out of the hit no longer counts, so its end in the compacted line lies
    // that much earlier.
    const int hitEnd = X + hitLength - extraWhitespace;
    // The walk goes one position beyond the right horizon, because a word gets its length and
    // barrier only when the next one is reached.
    while (p <= right + 1) {
        std::int32_t t = 0;
        TConcAssembly::ScanWordForward(kinds, &idx, &t);
        const std::int32_t wordEnd = idx;
        auto closeWord = [&](int target) {
            if (idx > X || wordEnd > X) {
                int len = wordEnd - prevWordStart;
                // A negative length can come up only from a start that lies after the word's end;
                // the hit then falls back on the length the engine gave.
                if (target == 50 && len < 0)
                    len = hitLength;
                pos[std::size_t(target)].coll_length = std::int16_t(len);
                pos[std::size_t(target)].barrier = Tcollocates_stop_at(boundary);
            }
        };
        if (kinds[idx] == 0) {
            // The line ends inside the word: no boundary follows it in the line.
            boundary = 0;
            closeWord(p - 1);
            break;
        }
        std::int32_t done = 0;
        boundary = m_asm.ScanGapForward(kinds, &idx, &done);
        if (done) {
            // Only blanks follow: the last word still gets its length.
            closeWord(p - 1);
            break;
        }
        // A hit of several words stays one position. For a six-character hit of two words at 80
        // the end is 86: the second word starts at 83 and is passed over, and the next word, at
        // 87, becomes position 51 with offset 7.
        if (idx < hitEnd) {
            ++idx;
            continue;
        }
        if (p <= right) {
            pos[std::size_t(p)].Tag_number_1Based = std::uint8_t(m_asm.LastTagNumber);
            pos[std::size_t(p)].start_position = std::int16_t(idx - X);
        }
        closeWord(p - 1);
        prevWordStart = idx;
        ++p;
    }
}

// Turns a range of positions into a stretch of m_line and ends it there for the engines. Each call
// must be followed by RestoreContextWindow before another window is set, or the characters
// overwritten here are lost.
void TKwickerBufferProcessor::SetContextWindow(int left, int right, int midpoint)
{
    const auto &pos = fTempSortPositionsArray;
    const int threshold = m_holder ? m_holder->fSettings.context_barrier_level : 0;
    left = std::clamp(left, 0, 50);
    right = std::clamp(right, 50, 101);
    if (threshold > 0) {
        // Barriers at or above the chosen level narrow the window from the hit outwards. On the
        // left the word beyond the barrier is left out; on the right the word before it is the
        // last one kept.
        for (int p = 49; p >= left; --p)
            if (pos[std::size_t(p)].barrier >= threshold) {
                left = p + 1;
                break;
            }
        for (int p = 50; p <= right; ++p)
            if (pos[std::size_t(p)].barrier >= threshold) {
                right = p;
                break;
            }
    }
    const int n = fCharactersToSaveonDisk;
    // Two characters more are taken before the leftmost word. With the hit at 80 and that word at
    // -30, the window starts at 48 and the hit is at 32 within it.
    m_windowStart =
        std::clamp(midpoint - (std::abs(pos[std::size_t(left)].start_position) + 2), 0, n);
    m_windowHitOffset = midpoint - m_windowStart;
    const TSortInfoRec &r = pos[std::size_t(right)];
    m_windowEnd = std::clamp(midpoint + r.start_position + std::max<int>(r.coll_length, 0),
                             m_windowStart, std::min(m_lineLength, n));
    // The two places after the window are saved and become a space and a zero, so that an engine
    // given no length stops there. They lie inside the buffers even for a line of full length.
    m_windowSaved[0] = m_line[std::size_t(m_windowEnd)];
    m_windowSaved[1] = m_line[std::size_t(m_windowEnd) + 1];
    m_line[std::size_t(m_windowEnd)] = u' ';
    m_line[std::size_t(m_windowEnd) + 1] = 0;
}

void TKwickerBufferProcessor::RestoreContextWindow()
{
    // An end of -1 means that no window is set, so a second call changes nothing.
    if (m_windowEnd < 0)
        return;
    m_line[std::size_t(m_windowEnd)] = m_windowSaved[0];
    m_line[std::size_t(m_windowEnd) + 1] = m_windowSaved[1];
    m_windowEnd = -1;
}

// Tells whether the hit's surroundings allow it: no exclusion word in the exclusion window and,
// when context words apply, enough of them in theirs. Exclusion is tested first, and a hit it
// rejects is not tested for context words.
bool TKwickerBufferProcessor::PassesContextTests(TKwickerEntryRec &rec, int swIndex)
{
    if (!m_holder || !fSearchWordItems || swIndex < 0 || swIndex >= fSearchWordItems->Count())
        return true;
    const TConcSettingsRec32 &s = m_holder->fSettings;
    const TSearchWordRec &sw = fSearchWordItems->GetSWR(swIndex);
    const bool exclusionOn = s.exclusion_words_in_use && fExclusionWordItems &&
                             fExclusionWordItems->Count() > 0 && fExclusionEngine;
    const bool contextOn =
        sw.has_own_context_words || (s.context_words_in_use && fContextWordItems &&
                                     fContextWordItems->Count() > 0 && fContextEngine);
    if (!exclusionOn && !contextOn)
        return true;
    if (global_keeping_log)
        AddToLogFile(QStringLiteral("context %1 %2")
                         .arg(s.context_words_in_use ? QStringLiteral("Yes") : QStringLiteral("No"),
                              contextOn ? QStringLiteral("Yes") : QStringLiteral("No")),
                     true);
    const int midpoint = rec.base.midpoint;
    bool result = true;
    fRequiring_all_context_words = false;
    fContextWordDetails.Clear();
    if (exclusionOn) {
        fExclusionWordFound = false;
        const TKwickerRunState &state = KwickerRunState();
        SetContextWindow(state.exclusionLeft, state.exclusionRight, midpoint);
        TAdditionalSearchAndDoEngine &e = *fExclusionEngine;
        const auto onFound = [this, &e](const TSearchFound &f) {
            return DoExclusionWordFound(e, f);
        };
        if (fExclusionWordItems->AnyContainsATag()) {
            e.SetTextFormat(lxformat::Unicode);
            // The cleaned copy is a member and not a local, so that its characters stay in place
            // while the engine searches them.
            m_tagWindow = CleanToTagOnOff(m_line.data() + m_windowStart) + u' ';
            e.PrepareFirst(m_tagWindow.data(), qsizetype(m_tagWindow.size()), onFound);
        } else {
            e.PrepareFirst(m_line.data() + m_windowStart, -1, onFound);
        }
        e.HandleAllowables(wide_allowables);
        // One exclusion word is enough to reject the hit, so the rest are not searched for.
        for (int j = 0; j < fExclusionWordItems->Count() && !fExclusionWordFound; ++j)
            e.SearchAndDo(*fExclusionWordItems, j);
        if (fExclusionWordFound)
            result = false;
        // The line must be whole again before the context test sets a window of its own, which may
        // be wider.
        RestoreContextWindow();
    }
    if (result && contextOn) {
        // The jump position is shared with the main search, and AddConcordanceLine reads it after
        // this test. It is set to 0 for the context search only and put back at the end.
        const std::int32_t savedJump = Global_LowestJumpTo;
        Global_LowestJumpTo = 0;
        int left = context_spans[0];
        int right = context_spans[1];
        if (sw.has_own_context_words) {
            // A search word's own horizon can widen the window but not narrow it: 8 words to the
            // left reach down to position 42, unless the general horizon already goes further.
            left = std::min(left, 50 - int(sw.own_context_left));
            right = std::max(right, 50 + int(sw.own_context_right));
        }
        if (global_keeping_log)
            AddToLogFile(QStringLiteral("context %1L %2R").arg(left).arg(right), true);
        fEnoughContextWordsFound = false;
        fAContextWordFound = false;
        SetContextWindow(left, right, midpoint);
        TContextWordItems *items = fContextWordItems;
        TAdditionalSearchAndDoEngine *engine = fContextEngine.get();
        if (sw.has_own_context_words) {
            items = &fSearchWordItems->OwnContextWords();
            // The list of own context words is reused for every hit, so it is emptied before this
            // word's are added.
            items->Clear();
            items->AddedSearchWords(sw.own_context_words);
            engine = &fSearchWordItems->OwnContextEngine();
            engine->SetTextFormat(std::uint8_t(m_list ? m_list->GetTextFormat() : 0));
        } else {
            fRequiring_all_context_words = items->RequireAll;
        }
        fRequiringExactPosition = false;
        if (engine && items->ExactPosition) {
            const int g = engine->Context_exact_gap_required();
            if (g != 0 && 50 + g >= 0 && 50 + g <= 101) {
                // The required offset is that of the word at the exact distance, in characters of
                // the window. For a gap of -1, with position 49 at -6 and the hit at 32, it is 26;
                // finds more than one character away from it are passed over.
                fRequiringExactPosition = true;
                items->RequiredOffset =
                    fTempSortPositionsArray[std::size_t(50 + g)].start_position + m_windowHitOffset;
            }
        }
        if (engine) {
            const auto onFound = [this, engine, items](const TSearchFound &f) {
                if (fRequiringExactPosition &&
                    std::abs(std::int32_t(f.CharIndex) - items->RequiredOffset) > 1)
                    return true;
                return DoContextWordFound(*engine, f);
            };
            if (items->AnyContainsATag()) {
                engine->SetTextFormat(lxformat::Unicode);
                m_tagWindow = CleanToTagOnOff(m_line.data() + m_windowStart);
                engine->PrepareFirst(m_tagWindow.data(), qsizetype(m_tagWindow.size()), onFound);
            } else {
                engine->PrepareFirst(m_line.data() + m_windowStart, -1, onFound);
            }
            engine->HandleAllowables(wide_allowables);
            const int count = items->Count();
            // When all words are required, the first one missing ends the loop and only a find of
            // the last one makes the test succeed. Otherwise the first find is enough and the
            // remaining turns search for nothing.
            for (int j = 0; j < count; ++j) {
                fAContextWordFound = false;
                if (!fEnoughContextWordsFound) {
                    engine->ClearChunkTextStats();
                    engine->SearchAndDo(*items, j);
                }
                if (fRequiring_all_context_words && !fAContextWordFound)
                    break;
                if (fRequiring_all_context_words && j == count - 1 && fAContextWordFound)
                    fEnoughContextWordsFound = true;
            }
        }
        result = fEnoughContextWordsFound;
        if (global_keeping_log) {
            const QString window =
                QString(reinterpret_cast<const QChar *>(m_line.data()) + m_windowStart,
                        std::max(m_windowEnd - m_windowStart, 0));
            AddToLogFile(
                (result ? QStringLiteral("*** FOUND in ") : QStringLiteral("not found in ")) +
                    window,
                true);
        }
        if (result)
            StoreContextWordPositions(rec, rec.base.hit_characters,
                                      0); // the hit's extent is in its position 50
        RestoreContextWindow();
        Global_LowestJumpTo = savedJump;
    }
    return result;
}

// Records a find for StoreContextWordPositions. When every context word is needed the search runs
// on, so further finds of the same word are recorded too.
bool TKwickerBufferProcessor::DoContextWordFound(TSearchAndDoEngine &engine,
                                                 const TSearchFound &found)
{
    fAContextWordFound = true;
    if (!fRequiring_all_context_words) {
        engine.FoundEnough();
        fEnoughContextWordsFound = true;
    }
    fContextWordDetails.Add(found);
    return true;
}

bool TKwickerBufferProcessor::DoExclusionWordFound(TSearchAndDoEngine &engine,
                                                   const TSearchFound & /*found*/)
{
    engine.FoundEnough();
    fExclusionWordFound = true;
    return true;
}

bool TKwickerBufferProcessor::DoTagContextWordFound(TSearchAndDoEngine &engine,
                                                    const TSearchFound & /*found*/)
{
    engine.FoundEnough();
    fTagContextWordFound = true;
    return true;
}

// Counts the words left behind on the way from one character to the other, in either direction;
// the last character itself is not looked at. From the first letter of three-letter words to the
// start of the third word, at 8, the walk leaves words at 3 and 7 and gives 2.
int TKwickerBufferProcessor::WordsBetween(int from, int to) const
{
    const int step = to < from ? -1 : 1;
    const int limit = int(ftemp_wchar_kinds.size());
    bool inWord = true;
    int d = 0;
    for (int i = from; i != to; i += step) {
        if (i < 0 || i >= limit)
            break;
        const bool w = walkWordKind(ftemp_wchar_kinds[std::size_t(i)]);
        if (inWord && !w)
            ++d;
        inWord = w;
    }
    return d;
}

// Gives each recorded find a position in words from the hit and adds it to the record. It needs
// the offsets of the window that the finds were made in, so it must run before another window is
// set.
void TKwickerBufferProcessor::StoreContextWordPositions(TKwickerEntryRec &rec, int hitLength,
                                                        int extraWhitespace)
{
    // Indices of the finds are in the window; the walk runs over the line's kinds.
    const int hitAt = m_windowStart + m_windowHitOffset;
    const TSortInfoRec &centre = fTempSortPositionsArray[50];
    // The walk to the right starts from the hit's last character, so that a hit of several words
    // counts as one. For a hit at 80 with length 6 that is 85.
    const int hitLast =
        hitAt +
        std::max<int>(centre.coll_length > 0 ? centre.start_position + centre.coll_length
                                             : hitLength - extraWhitespace,
                      1) -
        1;
    for (int k = 0; k < fContextWordDetails.Count(); ++k) {
        const TSearchFound &f = fContextWordDetails.Item(k).found;
        const int at = m_windowStart + int(f.CharIndex);
        int p = 0;
        if (int(f.CharIndex) < m_windowHitOffset)
            p = 50 - WordsBetween(hitAt, at);
        else
            p = 50 + WordsBetween(hitLast, at);
        // Finds beyond the table of positions are not stored, although they did count for the
        // test.
        if (p < 0 || p > 101)
            continue;
        // The first find stored gives the line its context position; 0 stands for none so far.
        if (rec.base.context_word_span == 0)
            rec.base.context_word_span = TConcordance_span(p);
        // Start, tag and barrier come from the word at that position, but the length is that of
        // the find.
        TSortInfoRec r = fTempSortPositionsArray[std::size_t(p)];
        r.coll_length = std::int16_t(f.HitLength);
        rec.other_context_words.Add(r);
    }
    fContextWordDetails.Clear();
}

// Walks the kinds of the finished line and adds one entry for each run of tag characters, from
// left to right. The caller sets the run state's tag handler first, as the colours come from it.
void TKwickerBufferProcessor::CollectTagPositions(TTagPositionsList &list) const
{
    TKwickerRunState &state = KwickerRunState();
    const std::uint16_t *k = ftemp_wchar_kinds.data();
    const int len = m_lineLength;
    int i = 0;
    while (i < len) {
        const std::uint16_t kind = k[i];
        int tag = -1;
        if (kind == 0x400)
            tag = 1024;
        else if ((kind & 0x800) && !(kind & 0x8000) && (kind & 0x7FF))
            tag = kind & 0x7FF;
        else if ((kind & 0x8800) == 0x8800 && i + 1 < len && k[i + 1] == 0x8800)
            tag = (kind & 0x7FF) + 0x800;
        if (tag < 0) {
            ++i;
            continue;
        }
        // The run goes on while the kind stays the same, so two equal tags side by side become one
        // entry.
        int j = i + 1;
        if (tag >= 0x800)
            while (j < len && k[j] == 0x8800)
                ++j;
        else
            while (j < len && k[j] == kind)
                ++j;
        TTagPositionRec r{};
        r.used_length = std::int16_t(j - i);
        r.tag_position = std::int16_t(i);
        r.tagnumber_1Based = std::int16_t(tag);
        const TTextTagHandler *h = state.lineTagHandler;
        if (tag > 0 && h && h->TagfileTags().size() >= tag) {
            const TStoredTagRec &st = h->TagfileTags()[tag - 1].FromSwapFile;
            r.tag_colours[0] = st.foreground_colour;
            r.tag_colours[1] = st.background_colour;
            // FindTagContext looks for a tag in the line only once this is set, so the tags must
            // be collected before it is called.
            state.tagWithOwnStyleMet = true;
        } else {
            r.tag_colours[0] = colourRef(GetABaseTMSTextColour_TAGS(Global_TMSStyle));
            r.tag_colours[1] = colourRef(GetABaseTMSBackgroundColour_TAGS(Global_TMSStyle));
        }
        list.Add(r);
        i = j;
    }
}

// Finds the tagged stretch that the hit belongs to, first among the text's section starts and then
// among the tags in the line. The text, distance and position go to the fCurrent members; the
// return value is the tag's number, or -1 when a section gave the answer or nothing was found.
int TKwickerBufferProcessor::FindTagContext(const TTagPositionsList &list, int midpoint,
                                            qint64 bytePosition)
{
    int result = -1;
    fCurrent_tag_context_sw_nearness = 0;
    fCurrent_tag_context_Ptrpos = 0;
    fCurrent_tagfile_tag_Context.clear();
    const TSectionStartsList *sections = BufferDetailsRec.SectionStarts.get();
    if ((BufferDetailsRec.HasSectionTags || BufferDetailsRec.HasMediaTags) && sections &&
        sections->Count() > 0) {
        // The last section that starts at or before the hit (the starts are in text order).
        int lo = 0;
        int hi = sections->Count();
        // The loop ends with lo at the first section after the hit. For starts at 100, 500 and 900
        // and a hit at 600, lo is 2, so the section at 500 is used and the distance is 100 bytes.
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (sections->Item(mid).data.byte_position <= bytePosition)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (int s = lo - 1; s >= 0; --s) {
            const TSectionTagRec &d = sections->Item(s).data;
            if (d.byte_position >= 0 && d.byte_position <= bytePosition) {
                fCurrent_tag_context_sw_nearness = std::int32_t(bytePosition - d.byte_position);
                fCurrent_tagfile_tag_Context = d.text;
                break;
            }
        }
    }
    const TKwickerRunState &state = KwickerRunState();
    const TTextTagHandler *h = state.lineTagHandler;
    if (fCurrent_tagfile_tag_Context.isEmpty() && state.tagWithOwnStyleMet && h) {
        // The walk goes from right to left, so the first usable tag is the nearest one at or
        // before the hit. Only that tag is used, and one that is neither unique nor opening gives
        // its number but no text.
        for (int k = list.Count() - 1; k >= 0; --k) {
            const TTagPositionRec r = list.TagPositionRecordAt(k);
            const int t = r.tagnumber_1Based;
            if (t <= 0 || r.tag_position > midpoint || h->TagfileTags().size() < t)
                continue;
            result = t;
            TTagDisplayItem item;
            h->TagToDisplay(t - 1, m_holder && m_holder->ReplaceTagsWithDescriptions, item);
            const QString text = item.text.isEmpty()
                                     ? TTextTagHandler::Above32PointerToWide(
                                           item.textA.constData(), item.textA.size(), false)
                                     : item.text;
            const TTag_OnOffUnique type = h->TagfileTags()[t - 1].FromSwapFile.tag_type;
            if (type == unique_tag) {
                // Here the distance is in characters of the line, whereas that to a section is in
                // bytes of the file.
                fCurrent_tag_context_sw_nearness = midpoint - r.tag_position;
                fCurrent_tag_context_Ptrpos = std::int32_t(fCurrent_tagfile_tag_Context.size());
                fCurrent_tagfile_tag_Context = text + fCurrent_tagfile_tag_Context;
            } else if (type == on_tag) {
                fCurrent_tag_context_Ptrpos = std::int32_t(fCurrent_tagfile_tag_Context.size());
                fCurrent_tagfile_tag_Context = text + fCurrent_tagfile_tag_Context;
            }
            break;
        }
    }
    return result;
}

// Notes for each of the eleven fixed positions which tag stands directly before its word, as a
// number counted from 1 in the line's tag list.
void TKwickerBufferProcessor::SetTagSortNumbers(TKwickerEntryRec &rec)
{
    TTagPositionsList &tags = rec.tag_positions_in_line;
    int k = 0;
    for (int p = 45; p <= 55; ++p) {
        const int start = rec.base.midpoint + rec.base.fixed_sort_positions[p - 45].start_position;
        for (int j = k; j < tags.Count(); ++j) {
            const TTagPositionRec r = tags.TagPositionRecordAt(j);
            // A tag matches when it ends exactly where the word starts: with the hit at 80 and a
            // word at offset 7, a tag of 5 characters at 82 does. The search then goes on after
            // that tag, so none is used twice.
            if (r.tag_position + r.used_length == start) {
                tags.extrainfo.tag_sort_numbers_1Based[p - 45] = std::int16_t(j + 1);
                k = j + 1;
                break;
            }
        }
    }
}

// Adds the tag data to a hit that passed the context tests and applies the last reasons to refuse
// it: its tag context, its nearness to the hit before, and the caller's own filter.
bool TKwickerBufferProcessor::AcceptHit(TKwickerEntryRec &rec, int swIndex)
{
    KwickerRunState().lineTagHandler = fTagHandler;
    CollectTagPositions(rec.tag_positions_in_line);
    if (rec.tag_positions_in_line.Count() > 0) {
        // Section starts are compared as bytes of the file, so the doubled position of a converted
        // line is halved first.
        const qint64 fileByte =
            rec.base.converted_to_Unicode ? rec.base.byte_position / 2 : rec.base.byte_position;
        rec.base.tag_number_1_based =
            FindTagContext(rec.tag_positions_in_line, rec.base.midpoint, fileByte);
        rec.tagfile_tag_context = fCurrent_tagfile_tag_Context;
        rec.base.tag_context_distance_from_SW = fCurrent_tag_context_sw_nearness;
        rec.base.tag_context_sort_Ptrpos = std::uint8_t(fCurrent_tag_context_Ptrpos & 0xFF);
    }
    const std::uint8_t mode = m_holder ? m_holder->TextSettings().kwicker_tag_handling[0] : 0;
    if (!fCurrent_tagfile_tag_Context.isEmpty() && (mode == 0 || mode == 2))
        return false;
    // With a gap of 5 and the last accepted hit at word 100, word 105 is refused and word 106 is
    // kept.
    if (Checking_avoid_hits_within_X_chars && last_hit_word_num >= 0 &&
        rec.base.word_num - last_hit_word_num <= allowed_last_word_gap)
        return false;
    if (LineFilter && !LineFilter(rec, fFullFilename, CharSize == 2))
        return false;
    return AddConcordanceLine(rec, swIndex);
}

// Counts the hit, completes the record and hands it to the list. The record is moved into the new
// line, so the caller must not use its contents after a true result.
bool TKwickerBufferProcessor::AddConcordanceLine(TKwickerEntryRec &rec, int swIndex)
{
    last_hit_word_num = rec.base.word_num;
    std::int32_t &hits = HitsOfSearchWord(std::max(swIndex, 0));
    ++hits;
    const int wanted = m_holder ? m_holder->fSettings.entries_wanted_per_sw : INT32_MAX;
    // With 100 lines wanted, the 101st hit only sets the flag saying that there were more.
    if (hits > wanted) {
        m_list->sw_limit_reached = true;
        return false;
    }
    // While jumping to listed positions, the running counts are cleared because the text between
    // the jumps was not counted. A next position of 0 means that the list is used up, and the
    // search is told to stop.
    if (Global_LowestJumpTo > 0) {
        rec.base.extras = TSearchStatsRec{};
        rec.base.word_num = 0;
        Global_LowestJumpTo = PopFirstJumpPosition(JumpList);
        if (Global_LowestJumpTo == 0 && fSearchAndDoEngine)
            fSearchAndDoEngine->FoundEnough();
    }
    rec.base.sw_number = swIndex;
    rec.base.textfile_date = TextualDateAndTime;
    // Index 5 of the fixed array is position 50, the hit itself.
    const TSortInfoRec &centre = rec.base.fixed_sort_positions[5];
    if (swIndex >= 0 && swIndex < fSearchWordItems->Count() &&
        fSearchWordItems->GetSWR(swIndex).store_extent) {
        rec.base.sw_starts = std::int16_t(rec.base.midpoint + centre.start_position);
        rec.base.sw_finishes = std::int16_t(rec.base.sw_starts + centre.coll_length);
    }
    // A new line is waiting for the ends of the units it stands in, so the next end of each kind
    // has to be recorded.
    KwickerRunState().unitEndPending.fill(true);
    if (rec.tag_positions_in_line.Count() > 0)
        m_list->fHasTagFileData = true;
    // The tag numbers must be set before the record is moved into the line below.
    SetTagSortNumbers(rec);
    rec.tag_positions_in_line.extrainfo.centre_sw_position =
        rec.base.midpoint + centre.start_position;
    auto line = std::make_unique<TConcordanceEntry>(m_list, m_holder, std::move(rec));
    // The list takes over the line, so a plain pointer is kept for the changes that follow.
    TConcordanceEntry *added = line.get();
    m_list->Add(std::move(line));
    // An 8-bit text's line in a list of UTF-16 lines is decoded like the list's own.
    if (CharSize != 2 && m_list->IsUnicode())
        ConvertLineToUnicode(*added);
    if (fSearchWordItems->Count() > 1 || DoingSWsOneAtATime)
        added->SetCategoryString(fSearchWordItems->TypedInWord(swIndex));
    return true;
}

// Removes lines of the newest search word, from mid to last, that lie on or shortly after a hit of
// an earlier one, from first to mid. The earlier lines are always kept.
void TKwickerBufferProcessor::DropHitsNearEarlierSearchWords(int first, int mid, int last)
{
    if (mid >= last || first >= mid)
        return;
    // The earlier search words' running-word numbers, sorted; each later line looks for one in
    // [its number - gap, its number].
    std::vector<std::int32_t> earlier;
    earlier.reserve(std::size_t(mid - first));
    for (int k = first; k < mid; ++k)
        earlier.push_back(m_list->Line(k)->data().base.word_num);
    std::sort(earlier.begin(), earlier.end());
    bool any = false;
    for (int j = mid; j < last; ++j) {
        const std::int32_t w = m_list->Line(j)->data().base.word_num;
        // With a gap of 5 and an earlier hit at 100, word 103 looks from 98 on, finds 100 and is
        // dropped; word 99 finds 100 too, but that lies after it, so it stays. The 64-bit
        // subtraction cannot overflow when the gap is large.
        auto it = std::lower_bound(earlier.begin(), earlier.end(),
                                   std::int64_t(w) - allowed_last_word_gap,
                                   [](std::int32_t a, std::int64_t b) { return a < b; });
        if (it != earlier.end() && *it <= w) {
            // The line is emptied and not taken out, so the indices in this loop stay valid; Pack
            // closes the holes once at the end.
            m_list->Put(j, nullptr);
            any = true;
        }
    }
    if (any)
        m_list->Pack();
}

// Passes on the ends of units from the engine's counts: for kinds 1 to 4, values[k] is the unit's
// number and values[10 + k] its length. A kind for which no new line is waiting is skipped.
void TKwickerBufferProcessor::DoWordCount(const TSearchStatsRec &stats)
{
    TKwickerRunState &state = KwickerRunState();
    // Told only for the kinds that ended (a unit that ended has at least one word).
    for (int k = 1; k <= 4; ++k)
        if (stats.values[10 + k] > 0 && state.unitEndPending[std::size_t(k)])
            RecordUnitEnd(k, stats.values[k], stats.values[10 + k]);
}

// Writes the length of a finished unit into the lines that stand in it. If unit 7 ends with 23
// words, the lines with number 7 get 23.
void TKwickerBufferProcessor::RecordUnitEnd(int kind, int number, int value)
{
    TKwickerRunState &state = KwickerRunState();
    state.unitEndPending[std::size_t(kind)] = false;
    const int count = m_list->Count();
    // The newest lines come first and unit numbers fall going back, so the first lower number ends
    // the walk. Lines handled at an earlier end of this kind are not visited again.
    for (int j = count - 1; j >= state.savedLineCount[std::size_t(kind)] && j >= 0; --j) {
        std::int32_t *x = m_list->Line(j)->mutableData().base.extras.values;
        if (x[kind] < number)
            break;
        if (x[kind] == number)
            x[10 + kind] = value;
    }
    state.savedLineCount[std::size_t(kind)] = count;
}

// Makes the text of a known line again around its byte position and writes it into the caller's
// record, with new midpoint, length and tags. The stored word positions are offsets from the hit
// and are not worked out again.
void TKwickerBufferProcessor::RebuildKnownLine()
{
    TKwickerEntryRec &rec = *fKnownKwickerEntryPtr;
    const TChunkSource &src = ChunkSource();
    qint64 known = KnownBytePosition;
    if (rec.base.converted_to_Unicode)
        known /= 2;
    // The character of the window at that file byte.
    qsizetype charIndex = 0;
    if (src.format == lxformat::Unicode) {
        // The window read may start anywhere in the file, so the offset is taken from the first
        // byte of this chunk.
        charIndex = qsizetype((known - src.fileByte) / 2);
    } else if (src.format == lx::text::detected::Utf8 && src.bytes) {
        qint64 b = 0;
        const qint64 target = known - src.fileByte;
        while (b < target && b < src.count) {
            const unsigned char x = src.bytes[b];
            int len = std::max(1, lx::text::Utf8SequenceLength(x));
            for (int j = 1; j < len; ++j)
                if (b + j >= src.count || (src.bytes[b + j] & 0xC0) != 0x80)
                    len = 1;
            charIndex += len == 4 && Unicode8() ? 2 : 1;
            b += len;
        }
    } else {
        charIndex = qsizetype(known - src.fileByte);
    }
    // A position outside the characters read leaves the record's text as it was.
    if (charIndex < 0 || charIndex >= ValidBufferCharacters)
        return;
    TSearchFound found;
    found.BufferStart = nullptr;
    found.CharIndex = charIndex;
    found.HitLength = rec.base.hit_characters;
    found.SearchWordIndex = rec.base.sw_number;
    found.Stats.values[0] = rec.base.word_num;
    const int spaces = m_holder ? m_holder->SearchWords().GetSpacesInSW(rec.base.sw_number) : 0;
    // The tags are collected afresh below, and without this the old entries would stay in front of
    // the new ones.
    rec.tag_positions_in_line.Clear();
    int midpoint = 0;
    int extra = 0;
    BuildConcLineText(spaces, found, midpoint, extra, rec.conc_line);
    // An 8-bit text's line kept in UTF-16 is decoded again.
    if (CharSize != 2 && rec.base.converted_to_Unicode)
        rec.conc_line = lx::text::DecodeCodePage(rec.conc_line.toLatin1(), GetSystemAnsiCodePage());
    rec.base.midpoint = std::int16_t(midpoint);
    rec.base.conc_line_chars = std::int32_t(rec.conc_line.size());
    TKwickerRunState &state = KwickerRunState();
    state.lineTagHandler = fTagHandler;
    // Reset so that only a tag of this line can lead FindTagContext to look among the line's tags.
    state.tagWithOwnStyleMet = false;
    CollectTagPositions(rec.tag_positions_in_line);
    // A tag context already stored is kept, since the first reading could see more of the text
    // than this window.
    if (rec.tagfile_tag_context.isEmpty()) {
        FindTagContext(rec.tag_positions_in_line, midpoint, known);
        rec.tagfile_tag_context = fCurrent_tagfile_tag_Context;
    }
}

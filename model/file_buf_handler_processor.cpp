/*
 * Loads a source text piece by piece and turns each piece into a working text of one character
 * size, with one kind word per character, ready for a tool to scan. Set-up measures the text and
 * copies the user's settings; reading then loops over chunks, and each chunk is loaded, cut,
 * converted, classified, pre-processed and handed to ProcessAChunkOfFile. The byte position m_pos
 * links the chunks: the cut of one chunk decides where the next is loaded. The format found on the
 * first chunk steers the later ones, and a result of 2 breaks off the reading so that the text can
 * be rewritten on disk and read afresh. The holder's filechanges record carries what was found
 * between these steps, and a processed chunk can also be saved to a stream and restored from it.
 */
#include "framework/chosenfilesbaseU_new.h"
#include "framework/chosenfilesbase_types.h"
#include "framework/html_utils.h"
#include "framework/lantro_minimal.h"
#include "framework/lantro_minimal_progress.h"
#include "framework/tag_handling_general.h"
#include "model/file_buf_handler.h"
#include "model/work_derived.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/unicode_save_question.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/text/char_types.h"
#include "platform/text/codepages.h"
#include "platform/text/file_format.h"
#include "platform/text/fixed_field_text.h"
#include "platform/text/word_chars.h"
#include "runtime/streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

// Activity notes name this routine.
const QString kRoutine = QStringLiteral("LoadAndConvertChunk");

void log(const QString &line)
{
    // The flag stops only the writing: callers have already built the line by the time it is
    // tested.
    if (global_keeping_log)
        AddToLogFile(line);
}

QString yesNo(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// NUL characters become blanks, so that they neither end the text nor drop what follows.
template <typename Ch> void blankNuls(Ch *text, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        text[i] = text[i] == 0 ? Ch(' ') : text[i]; // without a branch: it vectorises
}

} // namespace

qsizetype CutBackToBreak(const unsigned char *bytes, qsizetype n, int unitBytes, bool bigEndian,
                         bool utf8)
{
    // A trailing byte that does not fill a unit is left out of the count, so for UTF-16 it goes to
    // the next chunk.
    const qsizetype units = n / unitBytes;
    if (units <= 0)
        return 0;
    // Units are put together from single bytes, so the result depends neither on the machine's
    // byte order nor on the alignment of the pointer.
    auto unitAt = [&](qsizetype i) -> unsigned {
        if (unitBytes == 1)
            return bytes[i];
        const unsigned char *p = bytes + 2 * i;
        return bigEndian ? (unsigned(p[0]) << 8 | p[1]) : (unsigned(p[1]) << 8 | p[0]);
    };
    // A break d units back from the end (d from 1 to 9,999) ends the chunk before it: the
    // break character starts the next chunk.
    const qsizetype lowest = std::max<qsizetype>(1, units - (kCutBackSpan - 1));
    // The first pass accepts control codes such as line ends and tabs, the second blanks too, so a
    // line end far back wins over a nearer blank. With 20,000 units the search runs from index
    // 19,999 down to 10,001. Index 0 is never tried, because a break there would give an empty
    // chunk.
    for (const unsigned limit : {32u, 33u}) {
        for (qsizetype i = units - 1; i >= lowest; --i) {
            if (unitAt(i) < limit)
                return i;
        }
    }
    // Uncut: never end inside a UTF-8 sequence or a surrogate pair.
    if (unitBytes == 2)
        return (unitAt(units - 1) & 0xFC00) == 0xD800 ? units - 1 : units;
    if (utf8) {
        // Example: a chunk ending in E2 82 finds the lead byte E2 at back 2, which needs 3 bytes,
        // so both bytes are left for the next chunk. Ending in E2 82 AC, it finds the lead at back
        // 3, needs no more than 3, and stays whole.
        for (qsizetype back = 1; back <= 4 && back <= units; ++back) {
            const unsigned char b = bytes[units - back];
            if ((b & 0xC0) == 0x80)
                continue; // a continuation byte: look further back for its lead
            const int need = lx::text::Utf8SequenceLength(b);
            return need > back ? units - back : units;
        }
    }
    return units;
}

QString TryToCopyFileToTEMP(const QString &fullFilename)
{
    const QFileInfo source(lx::files::PathFromName(fullFilename));
    if (!source.isFile())
        return {};
    const QString folder = source.absolutePath() + u'/' + lx::Res(u"_LXTemp");
    // mkpath also succeeds when the folder is already there, so a second text from the same folder
    // gets past this test.
    if (!QDir().mkpath(folder))
        return {};
    const QString copy = folder + u'/' + source.fileName();
    // QFile::copy refuses an existing target, so a file already there is never replaced.
    if (QFileInfo::exists(copy) || !QFile::copy(source.absoluteFilePath(), copy))
        return {};
    return copy;
}

namespace {
// The character-kinds store of the thread's last processor: a run makes a processor per text,
// and taking over its memory spares each text the faulting-in of fresh pages.
TKindsStore &spareKindsStore()
{
    // One store per thread, so no lock is needed. It holds a processor's memory only between that
    // processor's end and the next one's start.
    static thread_local TKindsStore spare;
    return spare;
}
} // namespace

TBufferProcessor::TBufferProcessor(TLantrovexholder *holder, bool firstFile,
                                   bool languageWithSpecialCharacters, bool encrypted,
                                   TLantrovexList listKind, T1LongintList *jumpList,
                                   const QString &fullFilename, std::int32_t zipnum,
                                   double textualDate, const QDateTime &fileDate,
                                   TTextTagHandler *tagHandler,
                                   TOnUnicodeDeterminedEvent onUnicodeDetermined,
                                   TUpdateAllFileHandledInfoEvent onUpdateAllFileHandledInfo)
    : IsFirstFile(firstFile), fEncrypted(encrypted),
      LanguageWithSpecialCharacters(languageWithSpecialCharacters), fZipnum(zipnum),
      OnUnicodeDetermined(std::move(onUnicodeDetermined)), JumpList(jumpList), FileDate(fileDate),
      TextualDateAndTime(textualDate), fThis_List(listKind), fFullFilename(fullFilename),
      fOnUpdateAllFileHandledInfo(std::move(onUpdateAllFileHandledInfo))
{
    // The holder may be null: the methods here test WH before each use and fall back to defaults
    // or a dummy record.
    WH = holder;
    fTagHandler = tagHandler;
    // The callback goes through the virtual method, so a derived class's override is the one that
    // runs. It captures this, which is why the object must stay at one address; copying is
    // disabled in the class.
    TagsHandledOK = [this] { return TagsHandledOKVirtual(); };
    if (WH) {
        // The record is reset here and not in SetupTheBuffer, so what the first reading found,
        // such as detected_format, is still there for the conversion on disk and the second
        // reading.
        WH->filechanges = T1ChosenFileAlteredFields{};
        WH->filechanges.from_zip = zipnum > 0 ? 1 : 0;
    }
    BufferDetailsRec.SectionStarts = std::make_unique<TSectionStartsList>();
    if (fTagHandler) {
        // The handler gets plain pointers into this object. They have to be withdrawn in the
        // destructor, and the list pointer has to be moved when ReadBufferFile replaces the list.
        fTagHandler->ArrayOfTextMarkersFoundPtr = BufferDetailsRec.Arr_OfTextMarkersFound.data();
        fTagHandler->BufsSectionStarts = BufferDetailsRec.SectionStarts.get();
    }
    Global_LowestJumpTo = 0;
    // The swap leaves an empty store behind, so a second processor alive on the same thread simply
    // starts without spare memory. clear() drops the old elements but keeps the room.
    fwchar_kinds_store.swap(spareKindsStore());
    fwchar_kinds_store.clear();
}

// The event is fired first, while the members are still intact. Any derived part is already
// destroyed by then, so the event must not count on overridden methods.
TBufferProcessor::~TBufferProcessor()
{
    if (fOnUpdateAllFileHandledInfo)
        fOnUpdateAllFileHandledInfo(IsFirstFile);
    if (fTagHandler) {
        // The handler outlives this processor: it must not keep our addresses.
        if (fTagHandler->BufsSectionStarts == BufferDetailsRec.SectionStarts.get())
            fTagHandler->BufsSectionStarts = nullptr;
        if (fTagHandler->ArrayOfTextMarkersFoundPtr ==
            BufferDetailsRec.Arr_OfTextMarkersFound.data())
            fTagHandler->ArrayOfTextMarkersFoundPtr = nullptr;
    }
    // The store goes back with its contents; the next constructor clears them. Whatever the spare
    // held before is freed along with this object.
    spareKindsStore().swap(fwchar_kinds_store);
}

void TBufferProcessor::SetFullFilename(const QString &name)
{
    // Compared before the new name is stored. Setting the same name again turns the flag back to
    // false.
    filename_changed = name != fFullFilename;
    fFullFilename = name;
    NoteCurrentFile();
}

std::uint32_t TBufferProcessor::Lcid() const
{
    return WH ? std::uint32_t(WH->TextSettings().lang.lcid) : 1033u;
}

int TBufferProcessor::LanguageCodePage() const
{
    const int cp = WH ? WH->TextSettings().lang.code_page : 0;
    // A code page of zero or below in the settings, or a missing holder, means the system's ANSI
    // code page.
    return cp > 0 ? cp : GetSystemAnsiCodePage();
}

// The view borrows the working text and does not own it: it must not be kept beyond the current
// chunk, because the next one reuses the same memory.
QStringView TBufferProcessor::WorkingTextW() const
{
    if (!Unicode() || !StartOfText)
        return {};
    return QStringView(static_cast<const char16_t *>(StartOfText), ValidBufferCharacters);
}

QByteArrayView TBufferProcessor::WorkingTextA() const
{
    if (Unicode() || !StartOfText)
        return {};
    return QByteArrayView(static_cast<const char *>(StartOfText), ValidBufferCharacters);
}

// The loader's bool is not looked at: success is judged by the size, and SetupTheBuffer gives up
// on a size of zero or less. Setting file_analysed spares ReadAndProcess a second measurement.
void TBufferProcessor::analyseText(TMyMemoryStream &loader)
{
    loader.AnalyseTextSize(fZipnum);
    fChunksToDo = loader.fchunks_altogether;
    m_textSize = loader.fcomplete_file_size;
    if (WH)
        WH->filechanges.text_size = loader.fcomplete_file_size;
    file_analysed = true;
}

// Runs again after a conversion on disk and then measures the text anew, since the rewritten file
// has another size and may also have another name. The settings are read afresh each time.
std::int32_t TBufferProcessor::SetupTheBuffer()
{
    // The block below limits the loader's life to the measuring, so it is gone before
    // ReadAndProcess makes its own.
    ClearGlobalOneTextStats();
    {
        TMyMemoryStream loader(fFullFilename, fReadTheWholeFile, StartReadingFromByte,
                               SpareBufferSize, fZipnum > 0);
        analyseText(loader);
        if (m_textSize <= 0) {
            log(QStringLiteral("SetupTheBuffer failed"));
            return 0;
        }
    }
    ftag_clearing_max = GetIgnoreTagsSpan();
    Translating_Tags = GetTagsTranslateWanted() > 0;
    Retaining_TagFileTags = GetTagsWanted() > 0;
    End_Of_Header = GetEndOfDocHeader().left(kEndOfHeaderMax);
    // An empty end-of-header text means that no header is cut.
    Cutting_Header = !End_Of_Header.isEmpty();
    if (WH) {
        const TTextsett_rec32 &t = WH->TextSettings();
        // Tags to ignore need both an opening and a closing mark; with one of them empty the
        // feature is off.
        Has_ignoreTags = t.ignore_tags.opening[0] != 0 && t.ignore_tags.closing[0] != 0;
        wide_allowables = lx::text::MiddleCharsOf(lx::fixedFieldText(t.lang.mid_word_chars),
                                                  t.lang.hyphen_breaks);
    }
    Removing_Punctuation = true;
    fMarking_Text_Elements = true;
    Removing_unwanted_TagFile_Tags = GetTagsExcludeWanted() > 0;
    fCheckingBetween = GetTextSelectingBetween();
    if (fCheckingBetween) {
        // The criteria are numbered from 1, both for the settings call and for the setter.
        for (int i = 1; i <= kTextSelectCriteria; ++i) {
            Ttext_select_W_WITHIN criterion{};
            GetTextSelectBetweenContext(i, &criterion);
            SetTextSelectCriterion(*this, i, criterion);
        }
    }
    if (fTagHandler) {
        fHandlingOnlyPartsOfTexts = fTagHandler->HandlingOnlyPartsOfText;
        fTagHandler->ClearArrayOfTagsPresent();
    }
    return 1;
}

// The result starts as 1 and stays so for a text of size zero, for which no chunk is read.
// Exceptions thrown while a chunk is converted pass through to the caller.
std::int32_t TBufferProcessor::ReadAndProcess(std::int32_t fileNum)
{
    fLoader = std::make_unique<TMyMemoryStream>(fFullFilename, fReadTheWholeFile,
                                                StartReadingFromByte, SpareBufferSize, fZipnum > 0);
    // Frees the loader on every way out, an exception included. StartOfText can point straight
    // into the loader's block, so the working text must be used while this method runs, in
    // practice from ProcessAChunkOfFile.
    struct Release
    {
        std::unique_ptr<TMyMemoryStream> &l;
        ~Release() { l.reset(); }
    } release{fLoader};
    if (global_progress)
        global_progress->ProgressLongMessage(QStringLiteral("...") +
                                             FileNameWithParentFolderOnly(fFullFilename));
    log(lx::Format(QStringLiteral("TEXT FILE %d = %s at %s"),
                   {fileNum, fFullFilename, QTime::currentTime().toString()}));
    MyYieldProcess();
    // Measures only when nobody has done so yet, that is, when ReadAndProcess is called without
    // SetupTheBuffer before it.
    if (!file_analysed)
        analyseText(*fLoader);
    const qint64 size = m_textSize;
    std::int32_t result = 1;
    if (size <= 0)
        return result;
    m_decoder.reset();
    m_pos = 0;
    if (fReadTheWholeFile) {
        // The loop is driven by the byte position and not by the expected number of chunks,
        // because every cut-back moves bytes into the next chunk and can make one more chunk
        // necessary.
        for (std::int32_t c = 0; result == 1 && global_panic_state == 0 && m_pos < size; ++c) {
            log(lx::Format(QStringLiteral("%s chunk %d of %d ********"),
                           {QFileInfo(fFullFilename).fileName(), c + 1, fChunksToDo + 1}));
            result = ReadAndProcessOneChunk(c, fileNum);
            if (result == 1) {
                // fChunksToDo is the index of the last expected chunk, counted from 0, while the
                // statistics count from 1. A text of 5 MiB gives 5 div 2 = 2, so three chunks are
                // announced. If bytes remain after index 2, fChunksToDo becomes 3.
                HandleTextStatsAtEndOfBuffer(c + 1, fChunksToDo + 1);
                if (c >= fChunksToDo && m_pos < size)
                    fChunksToDo = c + 1; // the cut-backs left a remainder
            } else {
                // A 2 is no error but a request to convert the text on disk, so it ends the loop
                // without an error line.
                if (result != 2)
                    log(lx::Format(QStringLiteral("*** ERROR in File %d"), {fileNum}));
                break;
            }
        }
    } else if (global_panic_state == 0) {
        // A window is read as a single chunk, and the tool is given -1 instead of the file number.
        result = ReadAndProcessOneChunk(0, -1);
    }
    log(QStringLiteral("TEXT FILE analysed. ") +
        lx::Format(QStringLiteral("Size = %d (whole file = %s) and processed = %s"),
                   {qint64(size), yesNo(fReadTheWholeFile), yesNo(result == 1)}));
    return result;
}

// Takes one chunk through load, conversion, pre-processing and the tool. The result is 1 to go on,
// 0 for a failure, or the 2 of DetermineTextFormat passed on; only a 1 leads to the next step.
std::int32_t TBufferProcessor::ReadAndProcessOneChunk(std::int32_t c, std::int32_t fileNum)
{
    MyYieldProcess();
    ValidBufferCharacters = 0;
    if (fTagHandler)
        fTagHandler->FileBytePos = m_pos;
    // Kept aside because LoadAndConvertChunk moves m_pos on to the start of the next chunk.
    const qint64 chunkStart = m_pos;
    const TBytesLoadedRec got = fLoader->BytesLoadedFromAFile(fEncrypted, fZipnum, m_pos);
    std::int32_t result = got.loaded > 0 ? 1 : 0;
    // The block need not start at m_pos: in window mode the loader rounds the start down, so the
    // position it really read from is taken.
    m_blockFrom = fLoader->fGetChunkFrom;
    // The constness is cast away because the conversion of plain ASCII and UTF-16 works in the
    // block itself. For the other formats StartOfText is pointed at a converted copy later.
    StartOfText = const_cast<char *>(fLoader->Memory());
    if (result == 1)
        result = LoadAndConvertChunk(c);
    // In whole-file mode this becomes the start of the chunk just read, in window mode the rounded
    // start of the window.
    StartReadingFromByte = fReadTheWholeFile ? chunkStart : fLoader->fGetChunkFrom;
    if (result == 1) {
        if (PreProcessingStep(c)) {
            BufferDetailsRec.HasMediaTags = HasMediaTags;
            BufferDetailsRec.HasSectionTags = HasSectionTags;
        } else {
            result = 0;
        }
    }
    // An outcome of 2 keeps the chunk from the tool, but the result remains 1, so the reading goes
    // on with the following chunk.
    const std::uint8_t outcome = WH ? WH->filechanges.selection_outcome : 0;
    if (result == 1 && outcome != 2) {
        MyYieldProcess();
        Global_LowestJumpTo = FirstJumpPosition(JumpList);
        if (Global_LowestJumpTo > 0 && chunkStart > 0)
            Global_LowestJumpTo -= std::int32_t(chunkStart);
        if (m_pos >= Global_LowestJumpTo && !ProcessAChunkOfFile(fileNum, c, fChunksToDo))
            result = 0;
    } else {
        if (result != 1 && result != 2)
            log(lx::Format(QStringLiteral("*** ERROR in File %d"), {fileNum}));
        if (result == 1 && (outcome == 0 || outcome == 2))
            log(lx::Format(QStringLiteral("*** file %d may not be wanted"), {fileNum}));
    }
    // Emptied, its room kept for the next chunk (at most one chunk's kinds).
    fwchar_kinds_store.clear();
    // The elements these pointers led to are gone after clear(), so both are set to null and the
    // next chunk sets them again.
    fwchar_kinds = nullptr;
    fWCharKindsEnd = nullptr;
    return result;
}

std::int32_t TBufferProcessor::LoadAndConvertChunk(std::int32_t c)
{
    NoteCurrentActivity(QStringLiteral("allocating memory"), QStringLiteral("AllocationDone"));
    std::int32_t result = 1;
    try {
        // The format is settled once per reading. A 2 returns before m_pos is moved or anything is
        // converted.
        if (c == 0) {
            result = DetermineTextFormat();
            if (result != 1)
                return result;
        }
        // Fired for each chunk, since a chunk can change the working format: plain ASCII may turn
        // out to be UTF-8 or 8-bit text later on.
        if (OnUnicodeDetermined && WH)
            OnUnicodeDetermined(WH->filechanges.working_format);
        const qsizetype loaded = fLoader->GotThisRun.loaded;
        const qint64 size = m_textSize;
        // The chunk's bytes in the block: from the current position (after the byte-order
        // mark at the text's start) to the block's end.
        qsizetype from = fReadTheWholeFile ? qsizetype(m_pos - m_blockFrom) : 0;
        if (m_pos == 0 && m_blockFrom == 0)
            from = std::min<qsizetype>(m_bomBytes, loaded);
        qsizetype to = loaded;
        // Only a chunk with more text behind it is cut. The last chunk keeps everything up to the
        // end of the text, and a window is never cut.
        const bool more = fReadTheWholeFile && m_blockFrom + to < size;
        if (more) {
            const int unit = m_format == lxformat::Unicode ? 2 : 1;
            const auto *bytes = reinterpret_cast<const unsigned char *>(fLoader->Memory()) + from;
            // The cut is given in units and turned back into bytes. With a 2-byte mark and 1,000
            // UTF-16 units kept, from is 2, to becomes 2 + 1,000 * 2 = 2,002, and the next chunk
            // is read from byte 2,002.
            const qsizetype kept = CutBackToBreak(bytes, to - from, unit, m_bigEndian,
                                                  m_format == lx::text::detected::Utf8);
            // A chunk that would keep nothing (a text that shrank under the reader to a few
            // bytes) is taken whole, so that reading always moves on.
            if (kept > 0)
                to = from + kept * unit;
        }
        // The next chunk starts at the file byte after the last kept character.
        if (fReadTheWholeFile)
            m_pos = m_blockFrom + (more && to > from ? to : loaded);
        // fileByte is counted from the start of the text and includes any byte-order mark, so it
        // can be used directly as a file position.
        m_chunkSource = {reinterpret_cast<const unsigned char *>(fLoader->Memory()) + from,
                         std::max<qsizetype>(to - from, 0), m_blockFrom + from, m_format};
        ValidBufferCharacters = ConvertChunkToWorkingText(from, to);
        // Set a second time because the conversion may have changed m_format from plain ASCII to
        // UTF-8 or 8-bit for this chunk.
        m_chunkSource.format = m_format;
        MyYieldProcess();
        if (!ComputeCharacterKinds())
            result = 0;
    } catch (const std::exception &) {
        // Any standard exception from the steps above, a failed allocation included, leaves as a
        // runtime_error that carries the bug-report text in place of its own message.
        throw std::runtime_error(BugReportText().toStdString());
    }
    return result;
}

bool TBufferProcessor::AskToSaveInUnicode(std::uint8_t &options)
{
    const int answer = lx::OKtoSaveXInUnicode(nullptr, fFullFilename);
    if (answer == lx::mrNoToAll || answer == lx::mrYesToAll)
        options &= std::uint8_t(~lxconvert::AskFirst);
    SetConvertTextFileOptions(options);
    return answer != lx::mrNo && answer != lx::mrNoToAll;
}

// Gives 1 to go on reading or 2 to have the text rewritten as UTF-16 first. It also fills the
// holder's record and sets m_format, m_bigEndian and m_bomBytes, on which the cutting and
// converting of later chunks depend.
std::int32_t TBufferProcessor::DetermineTextFormat()
{
    const char *block = fLoader->Memory();
    qsizetype loaded = fLoader->GotThisRun.loaded;
    // A window inside a text is judged by the text's first chunk, as the whole reading was:
    // its bytes carry no byte-order mark and may start inside a character.
    std::optional<TMyMemoryStream> head;
    // The second loader is declared outside this block because block may point into its memory
    // until the method ends. If it loads nothing, the window's own bytes are judged.
    if (!fReadTheWholeFile && m_blockFrom > 0) {
        head.emplace(fFullFilename, true, 0, SpareBufferSize, fZipnum > 0);
        const TBytesLoadedRec got = head->BytesLoadedFromAFile(fEncrypted, fZipnum, 0);
        if (got.loaded > 0) {
            block = head->Memory();
            loaded = got.loaded;
        }
    }
    fTextSignature = 0;
    // At most four bytes are copied over a zeroed number, so a text of two bytes leaves the other
    // two bytes of the signature zero.
    std::memcpy(&fTextSignature, block, size_t(std::min<qsizetype>(loaded, 4)));
    // Without a holder the findings go into a throw-away record, which saves a null test at every
    // assignment.
    T1ChosenFileAlteredFields dummy{};
    T1ChosenFileAlteredFields &fc = WH ? WH->filechanges : dummy;
    fc.is_html = 0;
    // Judged on the first chunk's bytes.
    const qsizetype judged = std::min<qsizetype>(loaded, TMyMemoryStream::kChunkBytes);
    const bool truncated = judged < m_textSize;
    int bom = 0;
    TLXFileFormat format = lx::text::FileBufferType(QByteArrayView(block, judged), truncated, &bom);
    m_bomBytes = bom;
    fc.detected_format = format;
    // The byte order is moved into a flag and the format is then treated as ordinary UTF-16, so
    // later code tests one value. The record's detected_format still tells the two orders apart.
    m_bigEndian = format == lx::text::detected::Utf16BE;
    fc.big_endian = m_bigEndian ? 1 : 0;
    if (m_bigEndian)
        format = lxformat::Unicode;
    m_format = format;
    fc.working_format = format;
    fc.detector_value = bom;
    std::int32_t result = 1;
    if (format != lxformat::Unicode) {
        std::uint8_t options = GetConvertTextFileOptions();
        fc.detector_byte = std::uint8_t(bom);
        // Never rewritten: a zip member or a scrambled text, and a text whose conversion was
        // tried already (it is then converted in memory, without asking again).
        if ((options & lxconvert::ToUnicode) && !m_conversionTried && fZipnum == 0 && !fEncrypted &&
            !(fLoader && fLoader->encrypted_stream)) {
            result = 2;
            // Stays set even when the user refuses below: the file is then left alone, but its
            // chunks are still converted to UTF-16 in memory.
            if (WH)
                WH->texts_in_unicode = 1;
            const bool languageUnknown = format == lx::text::detected::EightBit && fTagHandler &&
                                         !fTagHandler->ANSI_Language_Known;
            // When messages are switched off or the progress window cannot be hidden, no question
            // is put and the result stays 2.
            if ((languageUnknown || (options & lxconvert::AskFirst)) &&
                !Global_run_without_error_messages && HideProgressTemporarily()) {
                if (languageUnknown) {
                    const QString name =
                        WH ? lx::fixedFieldText(WH->TextSettings().lang.name) : QString();
                    // A yes is remembered in the tag handler, so later texts skip this question. A
                    // no sets the result to 1, which also skips the second question.
                    if (lx::OKToDoX(nullptr, lx::FormatRes(u"_LXSaveUsingXAsLanguage", {name}),
                                    6400))
                        fTagHandler->ANSI_Language_Known = true;
                    else
                        result = 1;
                }
                if (result == 2 && (options & lxconvert::AskFirst) && !AskToSaveInUnicode(options))
                    result = 1;
                ShowProgressAgain();
            }
        }
    }
    // The check starts behind the byte-order mark, which would otherwise stand in the place of the
    // first character.
    CheckForHTMLStart(block + m_bomBytes, loaded - m_bomBytes);
    return result;
}

// Compares exactly six characters at the very start of the text, ignoring the case of ASCII
// letters. It uses m_format and m_bigEndian, so both must be set before.
void TBufferProcessor::CheckForHTMLStart(const char *start, qsizetype n)
{
    const bool wide = m_format == lxformat::Unicode;
    const qsizetype chars = wide ? n / 2 : n;
    if (chars < 6)
        return;
    auto at = [&](int i) -> char16_t {
        if (!wide)
            return char16_t(static_cast<unsigned char>(start[i]));
        const auto *p = reinterpret_cast<const unsigned char *>(start) + 2 * i;
        return m_bigEndian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
    };
    static const char16_t upper[] = u"<HTML>";
    for (int i = 0; i < 6; ++i) {
        char16_t ch = at(i);
        // Only a to z are changed: h (0x68) less 32 gives H (0x48). The angle brackets are
        // compared as they are.
        if (ch >= u'a' && ch <= u'z')
            ch = char16_t(ch - 32);
        if (ch != upper[i])
            return;
    }
    if (WH) {
        // HTML is forced into UTF-16 because the entity decoding in ConvertChunkToWorkingText runs
        // only on two-byte characters.
        WH->texts_in_unicode = 1;
        WH->filechanges.is_html = 1;
    }
}

// Every chunk ends at a break or a character boundary (CutBackToBreak), so each decodes as a
// whole: an ill-formed sequence open at its end is one that the next byte would end anyway.
std::int32_t TBufferProcessor::ConvertChunkToWorkingText(qsizetype from, qsizetype to)
{
    // Three ways lead out of here: UTF-16 is put in order within the block, other formats are
    // decoded into unic_str when Unicode is wanted, and otherwise they become 8-bit text in the
    // block or in ansi. Each sets StartOfText and CharSize.
    char *block = const_cast<char *>(fLoader->Memory());
    const qsizetype n = std::max<qsizetype>(to - from, 0);
    T1ChosenFileAlteredFields dummy{};
    T1ChosenFileAlteredFields &fc = WH ? WH->filechanges : dummy;
    const bool toUnicode =
        (WH && WH->texts_in_unicode) || (WH && WH->TextSettings().unicode_conversion);
    if (m_format == lx::text::detected::PlainAscii &&
        !lx::text::IsPlainAscii(QByteArrayView(block + from, n))) {
        // Plain ASCII so far decodes the same either way: the first chunk that is not decides,
        // by the rule the first chunk follows (UTF-8 when well-formed, else the code page), so
        // that a UTF-8 text with an ASCII beginning is not read in the 8-bit page.
        m_format = lx::text::IsValidUtf8(QByteArrayView(block + from, n))
                       ? lx::text::detected::Utf8
                       : lx::text::detected::EightBit;
        fc.detected_format = m_format;
        fc.working_format = m_format;
    }
    qsizetype chars = 0;
    if (m_format == lxformat::Unicode) {
        // UTF-16 in the block itself: the units kept, swapped when big-endian, then a space
        // and a zero (the block has 12 bytes of room beyond the loaded text).
        auto *text = reinterpret_cast<char16_t *>(block + from);
        // An odd last byte is dropped by the division.
        chars = n / 2;
        if (m_bigEndian)
            qFromBigEndian<char16_t>(text, chars, text);
        else
            qFromLittleEndian<char16_t>(text, chars, text);
        blankNuls(text, chars);
        text[chars] = u' ';
        text[chars + 1] = 0;
        ++chars;
        StartOfText = text;
        if (WH)
            WH->texts_in_unicode = 1;
        CharSize = 2;
    } else if (toUnicode) {
        const auto *src = reinterpret_cast<const unsigned char *>(block + from);
        // No UTF-8 sequence gives more UTF-16 units than it has bytes (four bytes give two units),
        // so n units always suffice for the text; the two extra ones take the closing blank and
        // the zero.
        unic_str.resize(n + 2);
        char16_t *dst = reinterpret_cast<char16_t *>(unic_str.data());
        qsizetype written = 0;
        if (m_format == lx::text::detected::Utf8) {
            if (!m_decoder)
                m_decoder =
                    std::make_unique<lx::text::StreamDecoder>(lx::text::StreamDecoder::Kind::Utf8);
            written = lx::text::DecodeUtf8Overlapping(src, n, dst);
            if (written < 0) {
                // Ill-formed: each ill-formed part becomes one U+FFFD.
                QString out;
                out.reserve(n + 2);
                m_decoder->decode(QByteArrayView(src, n), true, out);
                unic_str = out;
                unic_str.resize(out.size() + 2);
                // Fetched again because assigning and resizing the string gives it other memory;
                // the earlier dst must not be used any more.
                dst = reinterpret_cast<char16_t *>(unic_str.data());
                written = out.size();
            }
        } else if (lx::text::DecodeSingleByteOverlapping(src, n, dst, LanguageCodePage())) {
            // A single-byte code page gives one unit per byte. When the page cannot be handled
            // that way, the general decoder below is used and the length is taken from its output.
            written = n;
        } else {
            const QString out =
                lx::text::DecodeCodePage(QByteArrayView(src, n), LanguageCodePage());
            unic_str = out;
            unic_str.resize(out.size() + 2);
            dst = reinterpret_cast<char16_t *>(unic_str.data());
            written = out.size();
        }
        blankNuls(dst, written);
        // The blank counts as part of the text, the zero does not. For "cat" written is 3, the
        // blank goes to index 3, the zero to index 4, chars is 4, and the string is truncated to 5
        // units.
        dst[written] = u' ';
        dst[written + 1] = 0;
        chars = written + 1;
        unic_str.truncate(chars + 1);
        // Taken only after the last change to the string's length, so that the pointer matches its
        // final memory.
        StartOfText = unic_str.data();
        CharSize = 2;
        fc.converted_to_unicode = 1;
        fc.working_format = lxformat::Unicode;
        if (OnUnicodeDetermined)
            OnUnicodeDetermined(lxformat::Unicode);
    } else {
        CharSize = 1;
        if (m_format == lx::text::detected::PlainAscii) {
            // Plain ASCII needs no decoding and is used where it lies; the block's spare bytes
            // take the blank and the zero.
            blankNuls(block + from, n);
            block[from + n] = ' ';
            block[from + n + 1] = 0;
            StartOfText = block + from;
            chars = n + 1;
        } else if (m_format == lx::text::detected::EightBit ||
                   m_format == lx::text::detected::Utf8) {
            QString text;
            if (m_format == lx::text::detected::Utf8) {
                if (!m_decoder)
                    m_decoder = std::make_unique<lx::text::StreamDecoder>(
                        lx::text::StreamDecoder::Kind::Utf8);
                m_decoder->decode(QByteArrayView(block + from, n), true, text);
            } else {
                text =
                    lx::text::DecodeCodePage(QByteArrayView(block + from, n), LanguageCodePage());
            }
            // The text goes through UTF-16 into the system's ANSI code page, so its length can
            // change: an é of two UTF-8 bytes takes one byte in code page 1252. That is why chars
            // comes from ansi and not from n.
            ansi = lx::text::EncodeCodePage(text, GetSystemAnsiCodePage());
            blankNuls(ansi.data(), ansi.size());
            chars = ansi.size() + 1;
            ansi.append(' ');
            ansi.append('\0');
            StartOfText = ansi.data();
        } else {
            // A format without a branch of its own gives a chunk of no characters.
            chars = 0;
        }
    }
    if (fTagHandler)
        fTagHandler->CharSize = CharSize;
    if (fc.is_html && CharSize == 2) {
        // The user's entity list, read once (the built-in defaults name only three entities);
        // without the file the defaults stay.
        static QString entitiesReadFrom;
        const QString entities =
            GetUserReadWriteFolder() + u'/' + QStringLiteral("html_entities.txt");
        if (entities != entitiesReadFrom && QFileInfo::exists(entities)) {
            // Remembered before the file is loaded, so an unreadable list is tried and logged once
            // and not again for every chunk.
            entitiesReadFrom = entities;
            if (!GlobalEntityList().LoadedFromFile(entities))
                log(QStringLiteral("cannot read %1").arg(entities));
        }
        // No length is passed, so the closing zero written above marks the end. Decoding can
        // shorten the text, hence the new count.
        chars = DecodeHTMLEntitiesInPlace(static_cast<char16_t *>(StartOfText));
    }
    return std::int32_t(chars);
}

bool TBufferProcessor::ComputeCharacterKinds()
{
    const qsizetype n = ValidBufferCharacters;
    // Every kind of the chunk is written below: only the two closing zeros need setting, and
    // the store keeps its memory from chunk to chunk without being cleared.
    fwchar_kinds_store.resize(size_t(n + 2));
    // Fetched after the resize, which may move the store to other memory.
    fwchar_kinds = fwchar_kinds_store.data();
    fwchar_kinds[n] = 0;
    fwchar_kinds[n + 1] = 0;
    if (Unicode()) {
        const auto *text = static_cast<const char16_t *>(StartOfText);
        lx::text::GetStringTypes(Lcid(), QStringView(text, n), fwchar_kinds);
        if (LanguageWithSpecialCharacters) {
            // These adjust kinds that GetStringTypes has already written, so they have to come
            // after it.
            lx::text::SetZeroWidthJoinersToDefined(text, n, fwchar_kinds);
            lx::text::SetZeroWidthNonJoinersToDefinedAlpha(text, n, fwchar_kinds);
        }
    } else {
        // The system's ANSI page is the one that the conversion encoded the 8-bit text into, so
        // bytes and kinds agree.
        lx::text::GetStringTypesA(GetSystemAnsiCodePage(), static_cast<const char *>(StartOfText),
                                  n, fwchar_kinds);
    }
    // A zero kind ends the scanners' walk through the chunk: a character without one (a code
    // point not yet assigned, a byte the code page does not map) separates words like a blank
    // instead, so the words after it are not lost.
    constexpr std::uint16_t kBlankKind = 0x248;
    // The loop stops before the two closing zeros, which must stay zero as the end mark.
    for (qsizetype i = 0; i < n; ++i)
        fwchar_kinds[i] = fwchar_kinds[i] != 0 ? fwchar_kinds[i] : kBlankKind;
    // Points at the second closing zero: for 4 characters the kinds are at 0 to 3, the zeros at 4
    // and 5, and this is 5.
    fWCharKindsEnd = fwchar_kinds + n + 1;
    return true;
}

void TBufferProcessor::HandleDelayedMidStreamFileConversion(TChosenFileDetailsFullRec &details)
{
    MyYieldProcess();
    // Set before anything can fail or return, so no path leads to a second 2 and the caller's loop
    // comes to an end.
    m_conversionTried = true;
    const std::uint8_t options = GetConvertTextFileOptions();
    T1ChosenFileAlteredFields dummy{};
    T1ChosenFileAlteredFields &fc = WH ? WH->filechanges : dummy;
    if (options & lxconvert::CopyToTemp) {
        const QString copy = TryToCopyFileToTEMP(fFullFilename);
        fc.copied_to_temp = copy.isEmpty() ? 0 : 1;
        if (copy.isEmpty()) {
            // The original is never rewritten in place of a failed copy: the text is read and
            // converted in memory.
            log(QStringLiteral("could not copy %1 to the temporary folder").arg(fFullFilename));
            return;
        }
        details.folder = QFileInfo(copy).absolutePath();
        // From here on the processor works on the copy: the conversion below and the next set-up
        // both use the new name.
        SetFullFilename(details.folder + u'/' + details.base.name);
    }
    QString why;
    // 65001 is the Windows number for UTF-8; for other formats the language's code page says how
    // the bytes are read.
    const int codePage =
        fc.detected_format == lx::text::detected::Utf8 ? 65001 : LanguageCodePage();
    // A failure is only logged, because the second reading can still convert the text in memory.
    if (lx::text::ConvertTextFileToUnicode(fFullFilename, fc.detected_format, codePage, &why))
        fc.converted_to_unicode = 1;
    else
        log(QStringLiteral("%1 was not converted on disk: %2").arg(fFullFilename, why));
}

// Writes the change record (with chunk 0 only), the text, the number of kinds and the kinds, the
// 40 detail bytes and the section list. ReadBufferFile expects the same order and sizes, so the
// two must be changed together. Call it while a chunk is loaded, since the kinds are cleared
// afterwards.
bool TBufferProcessor::SaveBufferFile(QIODevice &s, std::int32_t chunk, std::int32_t)
{
    auto put = [&s](const void *p, qint64 n) {
        return s.write(static_cast<const char *>(p), n) == n;
    };
    // Once a write has failed, the tests on ok skip all later ones, so nothing is written behind a
    // gap.
    bool ok = true;
    if (chunk == 0) {
        const T1ChosenFileAlteredFields fc = WH ? WH->filechanges : T1ChosenFileAlteredFields{};
        ok = put(&fc, sizeof fc);
    }
    const bool wide = Unicode();
    // Latin-1 maps each byte to the character of the same number, so 8-bit text of any code page
    // survives the way through QString; ReadBufferFile turns it back with toLatin1.
    const QString text = wide ? WorkingTextW().toString()
                              : QString::fromLatin1(WorkingTextA().data(), WorkingTextA().size());
    ok = ok && WriteUnknownLengthPointer(s, text, wide);
    // The count includes the two closing zeros: a working text of 4 characters is stored with n =
    // 6 and 12 bytes of kinds.
    const qint32 n = qint32(fwchar_kinds_store.size());
    ok = ok && put(&n, 4) && put(fwchar_kinds_store.data(), qint64(n) * 2);
    char details[kBufferDetailsRecBytes] = {};
    details[0] = BufferDetailsRec.HasMediaTags ? 1 : 0;
    details[1] = BufferDetailsRec.HasSectionTags ? 1 : 0;
    // Bytes 4 to 7 held the section list's reference: zeros on disk.
    std::memcpy(details + 8, BufferDetailsRec.Arr_OfTextMarkersFound.data(), 32);
    ok = ok && put(details, sizeof details);
    ok = ok && BufferDetailsRec.SectionStarts && BufferDetailsRec.SectionStarts->SaveToStream(s);
    return ok;
}

// Restores what SaveBufferFile wrote. Chunk 0 has to be read first, because its record sets the
// character size by which later chunks are read. After a false some members may already hold new
// data, so the chunk must not be used.
bool TBufferProcessor::ReadBufferFile(QIODevice &s, std::int32_t chunk, std::int32_t)
{
    auto get = [&s](void *p, qint64 n) { return s.read(static_cast<char *>(p), n) == n; };
    if (chunk == 0) {
        T1ChosenFileAlteredFields fc{};
        if (!get(&fc, sizeof fc))
            return false;
        if (WH)
            WH->filechanges = fc;
        CharSize = fc.working_format == lxformat::Unicode ? 2 : 1;
        if (fTagHandler)
            fTagHandler->CharSize = CharSize;
        if (CharSize == 2) {
            if (WH)
                WH->texts_in_unicode = 1;
            if (OnUnicodeDetermined)
                OnUnicodeDetermined(fc.working_format);
        }
    }
    const bool wide = Unicode();
    QString text;
    if (!ReadUnknownLengthPointer(s, text, wide))
        return false;
    if (wide) {
        unic_str = text;
        // Only the zero is added: the closing blank was saved as part of the text. The character
        // count below is taken from text and so leaves the zero out.
        unic_str.append(QChar(0));
        StartOfText = unic_str.data();
    } else {
        ansi = text.toLatin1();
        ansi.append('\0');
        StartOfText = ansi.data();
    }
    ValidBufferCharacters = std::int32_t(text.size());
    qint32 n = 0;
    if (!get(&n, 4))
        return false;
    // The count must fit the bytes that are left.
    if (n < 0 || qint64(n) * 2 > s.bytesAvailable())
        return false;
    fwchar_kinds_store.assign(size_t(n), 0);
    if (n > 0 && !get(fwchar_kinds_store.data(), qint64(n) * 2))
        return false;
    fwchar_kinds = fwchar_kinds_store.empty() ? nullptr : fwchar_kinds_store.data();
    // The last stored kind is the second closing zero, the same place ComputeCharacterKinds points
    // to: index 5 for n = 6.
    fWCharKindsEnd = n > 0 ? fwchar_kinds + n - 1 : nullptr;
    char details[kBufferDetailsRecBytes];
    if (!get(details, sizeof details))
        return false;
    BufferDetailsRec.HasMediaTags = details[0] != 0;
    BufferDetailsRec.HasSectionTags = details[1] != 0;
    std::memcpy(BufferDetailsRec.Arr_OfTextMarkersFound.data(), details + 8, 32);
    // Loaded into a new list, so that a failed read leaves the old one, and the handler's pointer
    // to it, in place.
    auto starts = std::make_unique<TSectionStartsList>();
    if (!starts->LoadFromStream(s))
        return false;
    // Has to happen before the move below frees the old list. A handler that points to some other
    // list is left alone.
    if (fTagHandler && fTagHandler->BufsSectionStarts == BufferDetailsRec.SectionStarts.get())
        fTagHandler->BufsSectionStarts = starts.get();
    BufferDetailsRec.SectionStarts = std::move(starts);
    CurrentStreamSize = std::int32_t(s.pos());
    return true;
}

std::int32_t ProcessTextWithBufferProcessor(TBufferProcessor &processor,
                                            TChosenFileDetailsFullRec &details,
                                            std::int32_t fileNum)
{
    std::int32_t result = 1;
    do {
        // A set-up that fails, in the second round too, ends the text with 0.
        if (processor.SetupTheBuffer() == 0)
            return 0;
        result = processor.ReadAndProcess(fileNum);
        // Happens at most once: the conversion marks itself as tried, and DetermineTextFormat then
        // no longer gives 2.
        if (result == 2)
            processor.HandleDelayedMidStreamFileConversion(details);
    } while (result == 2);
    return result;
}

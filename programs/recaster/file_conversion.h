#pragma once

// recaster's converter: one file at a time through the chosen actions in a fixed order, the
// outcome, and the output written under the right name in the right folder.

#include "programs/recaster/conversion_types.h"
#include "programs/recaster/new_plain_stringlist.h"
#include "programs/recaster/text_converter_search_engine.h"
#include "runtime/lists/lemma_match_lists.h"
#include "runtime/search/inserted_text.h"
#include "runtime/search/search_engine.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Asks whether to apply one replacement; answers 6 yes, 5 skip, 9 no to all, 10 yes to all.
using TOnConfirmMessage = std::function<std::int32_t(const QString &context, const QString &rule)>;
using TOnProgress = std::function<void(std::int32_t n, std::int32_t out_of)>;

class TTextConverter : public TSearchAndDoEngine
{
public:
    // AConfirmMessage may be empty: the converter then answers 5 (skip) itself.
    TTextConverter(std::uint32_t anLCID, TOnConfirmMessage AConfirmMessage = {});
    ~TTextConverter() override;

    // Rules (the conversion file or the one change).
    [[nodiscard]] bool PreparedForConversion();
    [[nodiscard]] bool TranslationFileProcessed(const QString &filename, TFileConvertType how);
    [[nodiscard]] bool TranslationOneOffStringsProcessed(const QString &antes,
                                                         const QString &depois, bool sensit,
                                                         bool whole, bool confirm, bool cut_space,
                                                         bool cut_enter, bool is_literal);
    bool TranslationFileForgotAsterisks() const;

    // Loads the suite's match list through MatchListLoader; whether it holds any word.
    bool LoadedAMatchList(const QString &fname);
    void LemmasInLemmaFile(std::int32_t n, const QString &mess);

    // Converts one file (see the implementation for the steps).
    TTextConversionResult ConvertedAFile(const QString &fullname, const QString &Ahead_dir,
                                         const QString &Aalternate_dir, std::int32_t tag_span,
                                         std::uint32_t anLCID, bool AWithNoConfirmation,
                                         bool ConvertToOtherDir);
    // The file filter: true when the file was taken (it held a string and the action
    // succeeded, or, handled as missing, it was copied or moved to PutMissingTo). A match whose
    // delete, copy or move failed gives false with FilterFailed set and the reason logged.
    bool FilteredAFile(const QString &fullname, const QString &alternate_dir,
                       const QStringList &search_strings, const QString &text_string,
                       const QString &before_string, const QString &between1_string,
                       const QString &between2_string, TFileFilterType action_wanted,
                       TFileFilterPlaceType place, bool HandleMissing, const QString &PutMissingTo,
                       bool BuildASubDir, bool try_all_search_strings, bool addTXT,
                       bool filterintoUnicode);
    // Set by FilteredAFile when a file it took could not be deleted, copied or moved.
    bool FilterFailed = false;
    // Why the file in hand failed, kept whether or not the log is: its first "FAILED" line
    // without that word (the name of the file concerned, ": " and the reason). The form empties
    // it before each file.
    QString FailureReason;
    // The destinations the filter wrote in this run (absolute names); never over-written
    // within a run. The form empties it when a run starts.
    QSet<QString> FilterDestinationsFilled;
    // The conversion outputs written in this run (absolute names, links resolved): two sources
    // with one output name ("a.doc" and "a.docx" into "a.txt") never overwrite each other's
    // text. The form empties it when a run starts.
    QSet<QString> OutputsWritten;

    // Writes the subtitle master files of the run (filled in with the subtitle steps).
    void ProcessSRTMasterfiles();

    int WinCodepageConvert() const { return fWinCodepageConvert; }
    void SetWinCodepageConvert(int codePage)
    {
        fWinCodepageConvert = static_cast<std::uint16_t>(codePage);
    }

    // Fields, in the order of the design.
    QString saved_AS_filename;
    QString head_dir;
    QString alternate_dir;
    QString Subdir;
    bool change_cp = false;
    bool SaveInUnicode = false;
    TNewPlainStringlist plain;
    TTextConverterTranslationList conversionlist;
    TTextConvertSWItems sws;
    TInsertedTextPositionList insert_positions;
    std::int32_t using_matchlist = 0;
    bool using_a_matchlist = false;
    std::int16_t confirm_status = 0;
    std::int32_t lemmas_handled = 0;
    std::int32_t current_search_num = 0;
    bool fcut_all_tags = false;
    bool fcut_double_crlf = false;
    bool fcut_space = false;
    TOnConfirmMessage fOnConfirmMessage;
    TOnProgress fOnThisProgress;
    TOnProgress fOnOverallProgress;
    TOnProgress fOnLemmaProgress;
    std::uint16_t fWinCodepageConvert = 0;
    // The lemma and match lists (the list store's TLemMatchStopRelHolder implements them).
    std::shared_ptr<TLemmaAndMatchLists> lemholder;
    TSetOfTFileConvertType conversion_actions;
    bool RestoringDateTime = false;
    bool inserting_para_numbers = false;
    bool force_TXT_regardless = false;
    bool CopyUnconverted = false;
    std::int32_t alterations_made = 0;
    std::int32_t unaltered_copied = 0;
    std::int32_t MWU_strings_processed = 0;
    std::int32_t SRT_seconds_to_add = 0;
    std::int32_t lemma_total = 0;
    QList<TColumnTaggedTemplatePair> ColumnTaggedTemplate;
    QString CopyConvertedFolder;
    QString TargetFolder;
    QString CopyOrMoveFolder;
    QString CharsToReplace;
    QString SRT_SpeechLanguage;
    TXML_SimplicationRec XML_Simplication;
    TMWUHandlingRec MWU_Specs;
    char16_t COCOA_divider = u'_';
    char16_t ReplacementChar = u' ';
    std::unique_ptr<QStringList> TagsNotToSwap;
    QStringList MWU_List;
    QStringList FilterSearchStrings;
    QString Encrypt_Str; // held in memory for the run only
    QString Lemma_Filename;
    QString ExtractBegin;
    QString ExtractContains;
    QString ExtractEnd;
    QString ExtractChunkMarker;
    QString FilterIfContaining;
    QString FilterBeforeStr;
    QString FilterBetween1;
    QString FilterBetween2;
    QString HeaderToCut;
    QString ParaGraphMarker;
    TNumberInsertRec numbering_specs;
    QStringList resultsfilenames;
    QStringList SRTMasterFiles;
    QStringList SRTTranslationFiles;
    QDateTime ThisFilesDateTime;

    // Linux: the 8-bit code page of files without a byte-order mark that are not UTF-8 (the
    // suite's setting; the form fills it before a run).
    int SystemCodePage = 1252;
    // Loads the suite's match list for LoadedAMatchList and answers its word count (the list
    // store fills it in; none answers 0).
    std::function<std::int32_t(TTextConverter &)> MatchListLoader;

    // Where a file's steps allow it (line ends, mark-up, code page, Unicode output, ".txt"), its
    // text is converted a piece of this many bytes at a time instead of whole; 0 converts every
    // text whole. Tests set tiny pieces to reach every boundary between pieces.
    static constexpr qsizetype kConversionPieceBytes = qsizetype(128) << 10;
    qsizetype ConversionPieceBytes = kConversionPieceBytes;

    // Applies the conversion rules to the text of plain.
    void ApplyTheRules();
    // The whole-text options of the rules (cut line breaks, cut spaces).
    void ApplyWholeTextOptions();

private:
    // The converter's log line: to the log when it is kept, and a file's first failure into
    // FailureReason. Inside the converter it hides recaster::logLine, so every member's
    // failure reaches FailureReason.
    void logLine(const QString &line);
    // How a result is saved: the framed scrambled text, UTF-16 LE, or plain's own encoding.
    enum class ResultForm { Scrambled, Unicode, Plain };
    // NotByPieces: the piece-by-piece conversion met a text it cannot finish (nothing is left
    // written); the whole-text conversion then takes the file.
    enum class WriteOutcome { Written, Failed, NotByPieces };
    // Writes the result under the name given; *note (optional) tells of a change of encoding.
    using ResultWriter = std::function<WriteOutcome(const QString &name, ResultForm form,
                                                    QString *reason, QString *note)>;
    // The result of fullname written as outputName, in the other folder when asked, through
    // writeResult; on success it is added to resultsfilenames.
    WriteOutcome writtenResult(const QString &fullname, const QString &outputName,
                               bool ConvertToOtherDir, const ResultWriter &write);
    WriteOutcome writeResult(const QString &fileName, const ResultWriter &write, QString *written);
    // Converts the file a piece at a time (file_conversion_pieces.cpp); nullopt, with nothing
    // changed, when the whole-text conversion must take it.
    std::optional<TTextConversionResult>
    convertedByPieces(const QString &fullname, std::int32_t tag_span, bool ConvertToOtherDir);
    // False when fileName is a link that leads outside m_outputRoot.
    bool writesInside(const QString &fileName) const;
    QString outputFolderOf(const QString &fullname);
    TTextConversionResult convertedAFile(const QString &fullname, std::int32_t tag_span,
                                         bool ConvertToOtherDir);
    void decodeOrEncodeCodePage();

    // One rule over a text; true when the text changed.
    bool applyOneRule(int i, QString &text);
    // A run of rules [first, last] that provably cannot interact, in one pass over the text.
    bool applyRulesInOnePass(int first, int last, QString &text);
    int batchEnd(int first) const;
    bool isBatchable(int i) const;
    std::int32_t askConfirmation(const char16_t *chars, qsizetype n, qsizetype at);
    // Makes the current rule's replacements (insert_positions) in text.
    void rebuild(QString &text, const TConverterParametersRec &rule) const;

    // The transforms of the steps.
    void CutHeader();
    void InsertParaNumbers();
    TTextConversionResult ConvertTMXFile(const QString &fullname, bool ConvertToOtherDir);
    TTextConversionResult HandleMWUs(bool underscoring);
    std::int32_t Lemmatise();
    TTextConversionResult ExtractChunks(const QString &fullname);
    void ColumnTaggedText();
    void RemoveLineBreaks();
    void COCOAForms(TSetOfTFileConvertType actions);
    void AngleBracketWords();
    void SwapTagsAndWords();
    bool SimplifyXML();
    bool StraightenQuotesAndDashes();
    void ReplaceCharsOrWords();
    void CutLineBreaksInsideSentences();
    void CutSpaces();
    std::int32_t SRTTranscript(QString &outputName);
    void Scramble();
    // The text of a Word, PDF, RTF or spreadsheet file, chosen by lowerExtension (".doc");
    // empty, with the reason logged, when it cannot be read. *setsUnicode tells whether the
    // result is to be saved as UTF-16.
    QString ReadDocumentText(const QString &fullname, const QString &lowerExtension,
                             bool *setsUnicode);

    std::int32_t m_srtResult = -1;
    QString m_outputRoot;         // the folder the outputs of this file belong in
    bool m_decodedOnLoad = false; // the code-page step's decoding was done by the load
    bool m_unscrambled = false;   // a scrambled source, restored, is written as plain text
    std::u16string m_upperToken;  // scratch of the one-pass rules
};

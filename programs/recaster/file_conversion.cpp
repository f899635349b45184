#include "programs/recaster/file_conversion.h"

#include "framework/html_utils.h"
#include "platform/files/file_dates.h"
#include "platform/files/file_name_cleaning.h"
#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"
#include "platform/text/codepages.h"
#include "programs/recaster/converter_parts.h"
#include "runtime/scrambling.h"
#include "runtime/text/text_conversions.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace {
using recaster::logLine;
using recaster::lowerExtension;
using recaster::withExtension;

bool hasExtension(const QString &fileName)
{
    return !lowerExtension(fileName).isEmpty();
}

bool isOneOf(const QString &ext, std::initializer_list<const char16_t *> list)
{
    for (const char16_t *e : list)
        if (ext == QStringView(e))
            return true;
    return false;
}

// The text without white space (characters up to U+0020) at either end.
QStringView trimmedView(const QString &text)
{
    const auto *t = reinterpret_cast<const char16_t *>(text.utf16());
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && t[b] <= 0x20)
        ++b;
    while (e > b && t[e - 1] <= 0x20)
        --e;
    return QStringView(t + b, e - b);
}

} // namespace

QString recaster::lowerExtension(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return {};
    return name.mid(dot).toLower();
}

QString recaster::withExtension(const QString &fileName, const QString &ext)
{
    const QFileInfo fi(fileName);
    const QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot <= 0 ? name : name.left(dot);
    const QString dir = fileName.left(fileName.size() - name.size());
    return dir + base + ext;
}

TTextConverter::TTextConverter(std::uint32_t anLCID, TOnConfirmMessage AConfirmMessage)
    : TSearchAndDoEngine(anLCID), sws(anLCID, false)
{
    fOnConfirmMessage = AConfirmMessage
                            ? std::move(AConfirmMessage)
                            : TOnConfirmMessage([](const QString &, const QString &) { return 5; });
    CopyConvertedFolder = lx::Res(u"_LXUnchanged");
}

TTextConverter::~TTextConverter() = default;

bool TTextConverter::LoadedAMatchList(const QString &fname)
{
    Q_UNUSED(fname);
    using_matchlist = MatchListLoader ? MatchListLoader(*this) : 0;
    using_a_matchlist = using_matchlist > 0;
    return using_a_matchlist;
}

void TTextConverter::LemmasInLemmaFile(std::int32_t n, const QString &mess)
{
    Q_UNUSED(mess);
    lemma_total = n;
}

bool TTextConverter::TranslationFileProcessed(const QString &filename, TFileConvertType how)
{
    conversionlist.mode = how;
    conversionlist.SetEightBitCodePage(SystemCodePage);
    return conversionlist.LoadFromFile(filename);
}

bool TTextConverter::TranslationFileForgotAsterisks() const
{
    return conversionlist.all_entries_LAndRbounded && conversionlist.mode == TC_multiple_changes;
}

bool TTextConverter::TranslationOneOffStringsProcessed(const QString &antes, const QString &depois,
                                                       bool sensit, bool whole, bool confirm,
                                                       bool cut_space, bool cut_enter,
                                                       bool is_literal)
{
    QString letters;
    if (is_literal)
        letters += u'L';
    if (!sensit)
        letters += u'I';
    if (whole)
        letters += u'W';
    if (confirm)
        letters += u'C';
    if (cut_space)
        letters += u'S';
    if (cut_enter)
        letters += u'E';
    const QString group = letters.isEmpty() ? QString() : QStringLiteral("/") + letters + u' ';
    const QString line = group + u'"' + antes + QStringLiteral("\" -> \"") + depois + u'"';
    conversionlist.SetTextStr(line);
    const bool made = conversionlist.Count() > 0;
    if (!made)
        logLine(line + QStringLiteral("-- no search words!"));
    return made;
}

bool TTextConverter::PreparedForConversion()
{
    sws.Clear();
    if (inserting_para_numbers) {
        // Numbering applies no rules: none of an earlier run may stay behind.
        fcut_all_tags = fcut_space = fcut_double_crlf = false;
        return true;
    }
    confirm_status = 0;
    for (int i = 0; i < conversionlist.Count(); ++i)
        sws.AddASearchWord(conversionlist.Items(i).data);
    fcut_all_tags = conversionlist.cut_all_tags();
    fcut_space = conversionlist.cut_spaces();
    fcut_double_crlf = conversionlist.cut_double_crlf();
    const bool ok = sws.Count() > 0 || fcut_all_tags || fcut_space || fcut_double_crlf;
    if (!ok)
        logLine(QStringLiteral("No search-words"));
    return ok;
}

TTextConversionResult TTextConverter::ConvertedAFile(
    const QString &fullname, const QString &Ahead_dir, const QString &Aalternate_dir,
    std::int32_t tag_span, std::uint32_t anLCID, bool AWithNoConfirmation, bool ConvertToOtherDir)
{
    SetCodePage(LCIDToCodePage(anLCID));
    if (AWithNoConfirmation)
        confirm_status = 10;
    head_dir = Ahead_dir;
    alternate_dir = Aalternate_dir;
    m_outputRoot = ConvertToOtherDir ? Aalternate_dir : Ahead_dir;
    change_cp = false;
    SaveInUnicode = false;
    m_srtResult = -1;
    {
        // Names come from the walker as suite names (bytes that are not UTF-8 escaped); only a
        // regular file is read, never a device or a pipe.
        std::error_code ec;
        const std::filesystem::path path = lx::files::PathFromName(fullname);
        const auto status = std::filesystem::status(path, ec);
        if (ec || !std::filesystem::exists(status)) {
            logLine(QStringLiteral("FAILED %1: the file does not exist").arg(fullname));
            return tcr_failed;
        }
        if (!std::filesystem::is_regular_file(status)) {
            logLine(QStringLiteral("FAILED %1: not a regular file").arg(fullname));
            return tcr_failed;
        }
    }
    try {
        return convertedAFile(fullname, tag_span, ConvertToOtherDir);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("FAILED %1: %2").arg(fullname, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        logLine(QStringLiteral("FAILED %1").arg(fullname));
    }
    return tcr_failed;
}

// The steps in their fixed order. Choices of this system's own:
// - the text keeps the file's line ends; a file without a byte-order mark is UTF-8 when it is
//   valid UTF-8, else 8-bit text in SystemCodePage, and is saved back the same way;
// - the code-page step decodes the file's own bytes; a text that never was 8-bit bytes (a
//   byte-order-mark file, a reader's output) is left alone and nothing is counted;
// - a plain save that would lose characters, or of a file that loaded nothing, writes UTF-16;
// - every write is atomic (a failure leaves the old file as it was) and gives tcr_failed;
// - nothing is cut at a NUL: the text never holds padding of the converter's own;
// - only names actually written go into resultsfilenames;
// - the steps that need no whole text (line ends, mark-up, the code page, Unicode output, the
//   ".txt" name) convert a file a piece at a time (file_conversion_pieces.cpp), with the same
//   bytes written; any other step takes the whole text.
TTextConversionResult TTextConverter::convertedAFile(const QString &fullname, std::int32_t tag_span,
                                                     bool ConvertToOtherDir)
{
    const TSetOfTFileConvertType &acts = conversion_actions;
    TTextConversionResult result = tcr_looksOK;
    QString outputName = fullname;
    // The text as loaded (shared, not copied): a file no step changed is not written in place.
    QString loadedText;
    MyYieldProcess();

    plain.Clear();
    plain.Encrypted = false;
    plain.SetEightBitCodePage(SystemCodePage);
    m_decodedOnLoad = false;
    m_unscrambled = false;
    const bool decodeOnLoad =
        acts.contains(TC_from_Codepage) && lx::text::IsKnownCodePage(fWinCodepageConvert);
    // Only a text whose result is written (not a document nor a scrambled text) may go by
    // pieces, and only when no whole-text option of the rules is left on.
    const QString sourceExt = lowerExtension(fullname);
    if (ConversionPieceBytes > 0 && !fcut_double_crlf && !fcut_space &&
        sourceExt != u".lxencrypted" &&
        !isOneOf(sourceExt, {u".rtf", u".pdf", u".docx", u".doc", u".xls", u".xlsx"})) {
        if (const std::optional<TTextConversionResult> r =
                convertedByPieces(fullname, tag_span, ConvertToOtherDir))
            return *r;
    }
    if (!acts.contains(TC_from_Word_Excel_PDF_RTF)) {
        QString reason;
        if (lowerExtension(fullname) == u".lxencrypted") {
            // A scrambled source is restored here, so that every step sees its text; only the
            // scrambling step (which then writes it plain) takes one: any other step would write
            // its mark and scrambled units back as if they were text.
            if (!acts.contains(TC_encrypting)) {
                logLine(QStringLiteral("FAILED %1: a scrambled text, read only to be unscrambled")
                            .arg(fullname));
                return tcr_failed;
            }
            QByteArray bytes;
            QString restored;
            if (!lx::files::ReadFileBytes(fullname, bytes, lx::PlainTextFile::kMaxFileBytes) ||
                !UnscrambledFrame(bytes, &restored)) {
                logLine(QStringLiteral("FAILED %1: not a readable scrambled text").arg(fullname));
                return tcr_failed;
            }
            plain.SetText(std::move(restored));
            plain.Encrypted = true;
        } else if (decodeOnLoad) {
            // The code-page step's decoding is done here, once, from the file's bytes; a file
            // with a byte-order mark loads as usual and the step leaves it alone.
            QByteArray bytes;
            if (!lx::files::ReadFileBytes(fullname, bytes, lx::PlainTextFile::kMaxFileBytes)) {
                logLine(
                    QStringLiteral("FAILED %1: cannot be read (or over 256 MiB)").arg(fullname));
                return tcr_failed;
            }
            const bool bom = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
                             bytes.startsWith("\xFE\xFF");
            if (bom) {
                if (!plain.LoadFromBytes(bytes, &reason)) {
                    logLine(QStringLiteral("FAILED %1: %2").arg(fullname, reason));
                    return tcr_failed;
                }
            } else {
                qsizetype bad = 0;
                QString decoded = lx::text::DecodeCodePage(bytes, fWinCodepageConvert, &bad);
                bytes = QByteArray();
                plain.SetText(std::move(decoded));
                plain.SetEncoding(TextFileEncoding::EightBit, fWinCodepageConvert);
                if (bad > 0)
                    logLine(QStringLiteral("%1 bytes could not be decoded in code page %2")
                                .arg(bad)
                                .arg(fWinCodepageConvert));
                m_decodedOnLoad = true;
            }
        } else {
            // Read by the walker's name, which may hold bytes that are not UTF-8.
            QByteArray bytes;
            if (!lx::files::ReadFileBytes(fullname, bytes, lx::PlainTextFile::kMaxFileBytes)) {
                logLine(
                    QStringLiteral("FAILED %1: cannot be read (or over 256 MiB)").arg(fullname));
                return tcr_failed;
            }
            if (!plain.LoadFromBytes(bytes, &reason)) {
                logLine(QStringLiteral("FAILED %1: %2").arg(fullname, reason));
                return tcr_failed;
            }
        }
        if (plain.Undecodable() > 0)
            logLine(QStringLiteral("%1: %2 characters could not be decoded")
                        .arg(fullname)
                        .arg(plain.Undecodable()));
        if (plain.Text().isEmpty()) {
            logLine(QStringLiteral("FAILED %1: empty text").arg(fullname));
            return tcr_failed;
        }
        loadedText = plain.Text();
    }

    const QString ext = lowerExtension(fullname);
    if (isOneOf(ext, {u".rtf", u".pdf", u".docx", u".doc", u".xls", u".xlsx"}))
        result = tcr_unsure;
    if (acts.contains(TC_Cut_Header) && !HeaderToCut.isEmpty())
        CutHeader();
    if (acts.contains(TC_InsertingParaNumbers))
        InsertParaNumbers();
    if (acts.contains(TC_TMX_Files))
        return ConvertTMXFile(fullname, ConvertToOtherDir);
    if (acts.contains(TC_from_Word_Excel_PDF_RTF)) {
        plain.SetText(QString());
        if (isOneOf(ext, {u".pdf", u".rtf", u".doc", u".docx", u".xls", u".xlsx"})) {
            bool setsUnicode = false;
            const QString text = ReadDocumentText(fullname, ext, &setsUnicode);
            plain.SetText(text);
            ++alterations_made;
            if (setsUnicode)
                SaveInUnicode = true;
            result = text.isEmpty() ? tcr_failed : tcr_looksOK;
        }
        outputName = withExtension(outputName, QStringLiteral(".txt"));
        if (plain.Text().isEmpty()) {
            logLine(QStringLiteral("FAILED %1: no text was read").arg(fullname));
            return tcr_failed;
        }
    }
    if (acts.contains(TC_from_Codepage))
        decodeOrEncodeCodePage();
    if (acts.contains(TC_into_Unicode)) {
        SaveInUnicode = true;
        if (!acts.contains(TC_from_Word_Excel_PDF_RTF) && !acts.contains(TC_TMX_Files) &&
            result != tcr_unsure)
            result = tcr_looksOK;
    }
    if (acts.contains(TC_from_Unix)) {
        qsizetype changes = 0;
        QString text = plain.TakeText();
        UnixStringToWindowsStringInPlace(text, &changes);
        plain.SetText(std::move(text));
        alterations_made += static_cast<std::int32_t>(changes);
    }
    if (acts.contains(TC_MWU_Underscoring))
        result = HandleMWUs(true);
    if (acts.contains(TC_lemmatising)) {
        lemmas_handled = Lemmatise();
        if (fOnLemmaProgress) {
            if (fOnThisProgress)
                fOnThisProgress(0, 0);
            fOnLemmaProgress(lemmas_handled, lemma_total);
        }
    }
    if (acts.contains(TC_extracting))
        result = ExtractChunks(fullname);
    if (acts.contains(TC_from_columned_text)) {
        ColumnTaggedText();
        ++alterations_made;
    }
    if (acts.contains(TC_MWU_search))
        result = HandleMWUs(false);
    if (acts.contains(TC_RemovingLineBreaks))
        RemoveLineBreaks();
    if (acts.contains(TC_COCOA_To_Word_Tag) || acts.contains(TC_COCOA_To_Tag_Word))
        COCOAForms(acts);
    if (acts.contains(TC_angle_bracket_words))
        AngleBracketWords();
    if (acts.contains(TC_swapping_tag_and_word))
        SwapTagsAndWords();
    if (acts.contains(TC_from_HTML_entities)) {
        plain.SetText(HTMLEntitiesDecoded(plain.Text()));
        ++alterations_made;
    }
    if (acts.contains(TC_clearing_Markup)) {
        QString text = plain.TakeText();
        ParaDivHeadingEndToCRLFInPlace(text);
        WithoutMarkupInPlace(text, u'<', u'>', tag_span);
        plain.SetText(std::move(text));
    }
    if (acts.contains(TC_XML_simplify))
        SimplifyXML();
    if (acts.contains(TC_curlies_and_dashes))
        StraightenQuotesAndDashes();
    if (acts.contains(TC_Replace_chars) || acts.contains(TC_Replace_words))
        ReplaceCharsOrWords();
    if (acts.contains(TC_one_change)) {
        ApplyWholeTextOptions();
        ApplyTheRules();
    }
    if (acts.contains(TC_multiple_changes) && !acts.contains(TC_InsertingParaNumbers)) {
        ApplyWholeTextOptions();
        ApplyTheRules();
    }
    ApplyWholeTextOptions();
    if (acts.contains(TC_SRT_Transcripts))
        m_srtResult = SRTTranscript(outputName);
    if (acts.contains(TC_Force_Capitals))
        plain.SetText(plain.Text().toUpper());
    if (acts.contains(TC_Force_Titlecase))
        plain.SetText(TitleCasedString(plain.Text(), false));
    if (acts.contains(TC_Force_LowerCase))
        plain.SetText(plain.Text().toLower());
    if (acts.contains(TC_encrypting))
        Scramble();

    const QString &text = plain.Text();
    const bool textUnchanged =
        !loadedText.isNull() && (text.constData() == loadedText.constData() || text == loadedText);
    const QStringView toWrite = trimmedView(text);
    if (result == tcr_looksOK && textUnchanged && !ConvertToOtherDir && alterations_made == 0 &&
        !SaveInUnicode && outputName == fullname &&
        !(acts.contains(TC_adding_TXT) && (force_TXT_regardless || !hasExtension(fullname))) &&
        !acts.contains(TC_encrypting)) {
        // In place and nothing changed: the file is left as it was, byte for byte.
        return tcr_unchanged;
    }
    if (result == tcr_looksOK) {
        const auto write = [&](const QString &name, ResultForm form, QString *reason,
                               QString *note) {
            bool ok = false;
            if (form == ResultForm::Scrambled)
                ok = lx::PlainTextFile::SaveAsUtf16LE(name, plain.Text(), reason);
            else if (form == ResultForm::Unicode)
                ok = lx::PlainTextFile::SaveAsUtf16LE(name, toWrite, reason);
            else
                ok = plain.SaveTextToFile(name, toWrite, reason, note);
            return ok ? WriteOutcome::Written : WriteOutcome::Failed;
        };
        if (writtenResult(fullname, outputName, ConvertToOtherDir, write) != WriteOutcome::Written)
            return tcr_failed;
    } else if (result == tcr_unchanged && ConvertToOtherDir && CopyUnconverted) {
        ++unaltered_copied;
        MyYieldProcess();
        saved_AS_filename = outputName;
        QString folder = outputFolderOf(fullname);
        if (folder.isEmpty())
            return tcr_failed;
        const QString sub = lx::SafeRelativeFolder(CopyConvertedFolder);
        if (!sub.isEmpty()) {
            folder += sub + u'/';
            if (!QDir().mkpath(folder)) {
                logLine(
                    QStringLiteral("FAILED %1: cannot make the folder %2").arg(fullname, folder));
                return tcr_failed;
            }
        }
        const QString target = folder + QFileInfo(outputName).fileName();
        if (!writesInside(target)) {
            logLine(QStringLiteral("FAILED %1: a link that leads outside the folder, not followed")
                        .arg(target));
            return tcr_failed;
        }
        QString reason;
        QString note;
        if (!plain.SaveTextToFile(target, toWrite, &reason, &note)) {
            logLine(QStringLiteral("FAILED %1: %2").arg(fullname, reason));
            return tcr_failed;
        }
        if (!note.isEmpty())
            logLine(target + QStringLiteral(": ") + note);
        (void)lx::SetFileLastWriteTime(target, ThisFilesDateTime);
        saved_AS_filename = target;
        resultsfilenames.append(saved_AS_filename);
    }
    return result;
}

QString TTextConverter::outputFolderOf(const QString &fullname)
{
    Subdir.clear();
    const QString folder = QFileInfo(fullname).absolutePath();
    const QString head = QFileInfo(head_dir).absoluteFilePath();
    if (!lx::FolderProposedIsOriginalFolder(folder, head) && lx::FolderIsInside(folder, head))
        Subdir = lx::NewSubFolderFrom(QFileInfo(fullname).absoluteFilePath(), head);
    QString out = alternate_dir;
    if (!out.endsWith(u'/'))
        out += u'/';
    if (!Subdir.isEmpty())
        out += Subdir + u'/';
    if (!QDir().mkpath(out)) {
        logLine(QStringLiteral("FAILED %1: cannot make the folder %2").arg(fullname, out));
        return {};
    }
    return out;
}

bool TTextConverter::writesInside(const QString &fileName) const
{
    std::error_code ec;
    const std::filesystem::path path = lx::files::PathFromName(fileName);
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
        return true;
    // A link (dangling or not) is written through only when it leads inside the folder the
    // output was meant for: the chosen target folder, or the walked folder when in place.
    const QString root = m_outputRoot.isEmpty() ? QFileInfo(fileName).absolutePath() : m_outputRoot;
    // Follows the chain of links by hand: a dangling link does not resolve by itself.
    std::filesystem::path target = path;
    for (int hops = 0; std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec));
         ++hops) {
        if (hops >= 40)
            return false;
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec)
            return false;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    target = std::filesystem::weakly_canonical(target, ec);
    if (ec)
        return false;
    const auto base = std::filesystem::weakly_canonical(lx::files::PathFromName(root), ec);
    if (ec)
        return false;
    const auto rel = target.lexically_relative(base);
    return !rel.empty() && *rel.begin() != "..";
}

TTextConverter::WriteOutcome TTextConverter::writtenResult(const QString &fullname,
                                                           const QString &outputName,
                                                           bool ConvertToOtherDir,
                                                           const ResultWriter &write)
{
    MyYieldProcess();
    saved_AS_filename = outputName;
    QString target = outputName;
    if (ConvertToOtherDir) {
        const QString folder = outputFolderOf(fullname);
        if (folder.isEmpty())
            return WriteOutcome::Failed;
        target = folder + QFileInfo(outputName).fileName();
    }
    QString written;
    const WriteOutcome outcome = writeResult(target, write, &written);
    if (outcome == WriteOutcome::Written) {
        saved_AS_filename = written;
        resultsfilenames.append(saved_AS_filename);
    }
    return outcome;
}

TTextConverter::WriteOutcome
TTextConverter::writeResult(const QString &fileName, const ResultWriter &write, QString *written)
{
    QString name = fileName;
    const bool scrambled = conversion_actions.contains(TC_encrypting) && !m_unscrambled;
    if (m_unscrambled) {
        // The restored text of "x.LXencrypted" is "x.txt"; of "x.html.LXencrypted", "x.html".
        name = withExtension(name, QString());
        if (!hasExtension(name))
            name += QStringLiteral(".txt");
    } else if (scrambled) {
        // A plain text is never saved as a scrambled one; the framed text is written whole.
        if (!plain.Encrypted) {
            logLine(
                QStringLiteral("FAILED %1: the text was not scrambled, nothing written").arg(name));
            return WriteOutcome::Failed;
        }
        name = withExtension(name, QStringLiteral(".LXencrypted"));
    } else if (conversion_actions.contains(TC_adding_TXT) &&
               ((force_TXT_regardless && m_srtResult < 0) || !hasExtension(name))) {
        // A transcript's extension names its language: replaced, it would give the transcript
        // in the spoken language and its translations one name, each overwriting the last.
        name = withExtension(name, QStringLiteral(".txt"));
    }
    if (!writesInside(name)) {
        logLine(QStringLiteral("FAILED %1: a link that leads outside the folder, not followed")
                    .arg(name));
        return WriteOutcome::Failed;
    }
    const QString outputKey = QFileInfo(lx::ResolvedWriteTarget(name)).absoluteFilePath();
    if (OutputsWritten.contains(outputKey)) {
        logLine(QStringLiteral("FAILED %1: written already in this run from another file, not "
                               "overwritten")
                    .arg(name));
        return WriteOutcome::Failed;
    }
    QString reason;
    QString note;
    const ResultForm form = scrambled                        ? ResultForm::Scrambled
                            : SaveInUnicode || m_unscrambled ? ResultForm::Unicode
                                                             : ResultForm::Plain;
    const WriteOutcome outcome = write(name, form, &reason, &note);
    if (outcome == WriteOutcome::NotByPieces)
        return outcome;
    if (form == ResultForm::Unicode) {
        ++alterations_made;
        ConvertedStringlistToUnicode(plain);
    }
    if (outcome != WriteOutcome::Written) {
        logLine(QStringLiteral("FAILED %1: %2").arg(name, reason));
        return WriteOutcome::Failed;
    }
    OutputsWritten.insert(outputKey);
    if (!note.isEmpty())
        logLine(name + QStringLiteral(": ") + note);
    if (RestoringDateTime)
        (void)lx::SetFileLastWriteTime(lx::ResolvedWriteTarget(name), ThisFilesDateTime);
    if (conversion_actions.contains(TC_SRT_Transcripts)) {
        if (m_srtResult == 0)
            SRTMasterFiles.append(name);
        else if (m_srtResult == 1)
            SRTTranslationFiles.append(name);
    }
    *written = name;
    return WriteOutcome::Written;
}

void TTextConverter::decodeOrEncodeCodePage()
{
    const int cp = fWinCodepageConvert;
    if (cp == 0)
        return;
    if (m_decodedOnLoad) {
        // Decoded from the file's bytes when it was loaded.
        ++alterations_made;
        SaveInUnicode = true;
        return;
    }
    if (!lx::text::IsKnownCodePage(cp)) {
        logLine(QStringLiteral("code page %1 is not known").arg(cp));
        return;
    }
    if (SaveInUnicode) {
        bool lossy = false;
        (void)lx::text::EncodeCodePage(plain.Text(), cp, &lossy);
        if (lossy) {
            logLine(
                QStringLiteral("code page %1 lacks characters of the text: not encoded").arg(cp));
            return;
        }
        plain.SetEncoding(TextFileEncoding::EightBit, cp);
        ++alterations_made;
        SaveInUnicode = false;
        return;
    }
    // Decode the file's own bytes; a text that never was 8-bit bytes cannot be decoded again.
    QByteArray bytes;
    if (const QByteArray *raw = plain.RawBytes()) {
        bytes = *raw;
    } else if (plain.Encoding() == TextFileEncoding::Utf8) {
        bytes = plain.Text().toUtf8();
    } else if (plain.Encoding() == TextFileEncoding::EightBit) {
        bool lossy = false;
        bytes = lx::text::EncodeCodePage(plain.Text(), plain.CodePage(), &lossy);
        if (lossy) {
            logLine(QStringLiteral("the text no longer fits its code page: not decoded"));
            return;
        }
    } else {
        logLine(QStringLiteral("the text did not come from 8-bit bytes: not decoded"));
        return;
    }
    qsizetype bad = 0;
    QString text = lx::text::DecodeCodePage(bytes, cp, &bad);
    if (bad > 0)
        logLine(QStringLiteral("%1 bytes could not be decoded in code page %2").arg(bad).arg(cp));
    plain.SetText(std::move(text));
    ++alterations_made;
    SaveInUnicode = true;
}

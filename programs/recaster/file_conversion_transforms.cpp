// The converter's transforms of whole texts, lemmas, multi-word units, extraction, XML and
// scrambling, each one call from ConvertedAFile. Subtitles and translation memories are in
// subtitles.cpp and translation_memory.cpp, the document readers in document_reading.cpp.

#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/text/fixed_field_text.h"
#include "platform/text/text_lines.h"
#include "programs/recaster/converter_parts.h"
#include "programs/recaster/file_conversion.h"
#include "runtime/lists/lemma_match_lists.h"
#include "runtime/scrambling.h"
#include "runtime/text/text_conversions.h"
#include "runtime/text/word_list_transforms.h"

#include <QCryptographicHash>

namespace {

using recaster::WithCRLFLineEnds;

// The template with its first "#" replaced by n.
QString numbered(const QString &templ, int n)
{
    QString out = templ;
    const qsizetype at = out.indexOf(u'#');
    if (at >= 0)
        out.replace(at, 1, QString::number(n));
    return out;
}

// The heading marker of the text settings: the start marker of headings (segment kind 18),
// none when its "automatic" flag is set or it reads "auto".
QString headingMarkerOfTextSettings()
{
    TTextsett_rec32 rec{};
    GetTextSettings(&rec);
    const TTextSegmentMarker204 &m = rec.segment_markers[18 - 14];
    if (m.auto_process)
        return {};
    const QString marker = lx::fixedFieldText(m.text);
    return marker == u"auto" ? QString() : marker;
}

// A control character other than tab, LF and CR that does not occur in the text; null when the
// text holds every one.
QChar controlCharacterNotIn(QStringView text)
{
    bool present[0x20] = {};
    for (const QChar c : text)
        if (c.unicode() < 0x20)
            present[c.unicode()] = true;
    for (char16_t c = 0x1F; c > 0; --c)
        if (c != u'\t' && c != u'\n' && c != u'\r' && !present[c])
            return QChar(c);
    return {};
}

// The text with c before each line end (a CR LF counts as one).
QString withCharBeforeLineEnds(QStringView text, QChar c)
{
    QString out;
    out.reserve(text.size() + text.size() / 16 + 1);
    const qsizetype len = text.size();
    for (qsizetype i = 0; i < len; ++i) {
        const QChar ch = text[i];
        if (ch == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            out += c;
        else if (ch == u'\r')
            out += c;
        out += ch;
    }
    return out;
}

} // namespace

void TTextConverter::CutHeader()
{
    QString text = plain.TakeText();
    if (CutThroughHeader(text, HeaderToCut))
        ++alterations_made;
    plain.SetText(std::move(text));
}

void TTextConverter::InsertParaNumbers()
{
    const TNumberInsertRec &spec = numbering_specs;
    QStringList templates = spec.template_.split(u',');
    while (templates.size() < 2)
        templates.append(QString());
    const QString &paraTemplate = templates.at(0);
    const QString &sentenceTemplate = templates.at(1);
    const QString marker = headingMarkerOfTextSettings();
    const std::int32_t tagSpan = GetIgnoreTagsSpan();

    QString text = plain.TakeText();
    int paragraph = 0;
    WithCRLFLineEnds(text, [&](QString &whole) {
        QStringList lines = whole.split(QStringLiteral("\r\n"));
        for (QString &line : lines) {
            const QString t = line.trimmed();
            if (t.isEmpty() || IsAHeading(t, marker) ||
                (!spec.required_text.isEmpty() && !t.contains(spec.required_text)))
                continue;
            const QStringList sentences = SentencesFromParagraph(t, marker, tagSpan);
            if (sentences.size() < spec.min_sentences || t.size() < spec.min_characters)
                continue;
            ++paragraph;
            ++alterations_made;
            QString rebuilt;
            if (spec.at_para_start) {
                rebuilt = numbered(paraTemplate, paragraph);
                for (int j = 0; j < sentences.size(); ++j)
                    rebuilt += numbered(sentenceTemplate, j + 1) + sentences.at(j);
            } else {
                // At the end: each sentence followed by its number, the paragraph's number last.
                for (int j = 0; j < sentences.size(); ++j)
                    rebuilt += sentences.at(j) + numbered(sentenceTemplate, j + 1);
                rebuilt += numbered(paraTemplate, paragraph);
            }
            line = rebuilt;
        }
        if (paragraph > 0)
            whole = lines.join(QStringLiteral("\r\n"));
    });
    plain.SetText(std::move(text));
}

TTextConversionResult TTextConverter::HandleMWUs(bool underscoring)
{
    MWU_strings_processed = 0;
    TMWUOptions options;
    options.tagging = !underscoring;
    options.removing = MWU_Specs.removing;
    options.caseSensitive = MWU_Specs.case_sensitive;
    options.underscore = QChar(MWU_Specs.underscore_character);
    options.tagOn = MWU_Specs.tag_on;
    options.tagOff = MWU_Specs.tag_off;
    QString text = plain.TakeText();
    const qsizetype changed = MWUsHandled(text, MWU_List, options, &MWU_strings_processed);
    plain.SetText(std::move(text));
    alterations_made += static_cast<std::int32_t>(changed);
    return changed > 0 ? tcr_looksOK : tcr_unchanged;
}

// Answers the lemma entries handled (those with a variant), which the lemma progress shows
// against lemma_total.
std::int32_t TTextConverter::Lemmatise()
{
    if (!lemholder)
        return 0;
    QList<TLemmaPair> pairs;
    const std::int32_t n = lemholder->GetLemmaVariantCount();
    pairs.reserve(n);
    for (std::int32_t i = 0; i < n; ++i) {
        TLemmaPair pair;
        lemholder->GetLemmalistVariantWithHeadword(i, pair.headword, pair.variant);
        pairs.append(std::move(pair));
    }
    QString text = plain.TakeText();
    std::int32_t handled = 0;
    alterations_made += static_cast<std::int32_t>(LemmatisedText(text, pairs, &handled));
    plain.SetText(std::move(text));
    return handled;
}

void TTextConverter::logLine(const QString &line)
{
    recaster::logLine(line);
    if (FailureReason.isEmpty() && line.startsWith(u"FAILED "))
        FailureReason = line.mid(7);
}

TTextConversionResult TTextConverter::ExtractChunks(const QString &fullname)
{
    // The chunks go one a line, in the text's own line end.
    bool failed = false;
    bool kept = false;
    QString text = plain.TakeText();
    WithCRLFLineEnds(text, [&](QString &t) {
        QString chunks = ExtractedChunks(t, ExtractBegin, ExtractContains, ExtractEnd,
                                         ExtractChunkMarker, &failed);
        kept = !chunks.isEmpty();
        if (kept)
            t = std::move(chunks);
    });
    plain.SetText(std::move(text));
    if (!failed)
        return tcr_looksOK;
    if (kept)
        logLine(QStringLiteral("FAILED %1: a chunk is not followed by every word of \"%2\"")
                    .arg(fullname, ExtractContains));
    else if (ExtractContains.isEmpty())
        logLine(QStringLiteral("FAILED %1: no chunk from \"%2\" to \"%3\"")
                    .arg(fullname, ExtractBegin, ExtractEnd));
    else
        logLine(QStringLiteral("FAILED %1: no chunk from \"%2\" to \"%3\" followed by every word "
                               "of \"%4\"")
                    .arg(fullname, ExtractBegin, ExtractEnd, ExtractContains));
    return tcr_failed;
}

void TTextConverter::ColumnTaggedText()
{
    // Each line's columns go through the templates in turn; the output is one running text,
    // broken at about every 80 characters.
    constexpr qsizetype kWidth = 80;
    // Lines end at CR LF, LF or CR; the breaks made are the text's own line end.
    const QString &text = plain.Text();
    const QString lineEnd = recaster::LineEndOf(text);
    QString result;
    result.reserve(text.size());
    qsizetype total = 0;
    qsizetype lastRow = 0;
    ThrottledYield yield;
    for (const QStringView line : lx::text::LineViewsOf(text)) {
        if (line.isEmpty())
            continue;
        yield();
        const QList<QStringView> fields = line.split(u'\t');
        QString out;
        for (const TColumnTaggedTemplatePair &pair : ColumnTaggedTemplate) {
            if (pair.column < 1 || pair.column > fields.size())
                continue;
            const qsizetype at = pair.template_.indexOf(QChar(0x0001));
            if (at < 0) {
                out += pair.template_;
                continue;
            }
            out += QStringView(pair.template_).left(at);
            out += fields.at(pair.column - 1);
            out += QStringView(pair.template_).mid(at + 1);
        }
        if (out.isEmpty())
            continue;
        out += u' ';
        total += out.size();
        if (total / kWidth > lastRow)
            result += lineEnd;
        lastRow = total / kWidth;
        result += out;
    }
    plain.SetText(std::move(result));
}

void TTextConverter::RemoveLineBreaks()
{
    // The marker holds its line ends as CR LF, as the form encodes them.
    QString text = plain.TakeText();
    WithCRLFLineEnds(text, [this](QString &t) {
        if (LineBreaksRemovedAtMarker(t, ParaGraphMarker))
            ++alterations_made;
    });
    plain.SetText(std::move(text));
}

void TTextConverter::COCOAForms(TSetOfTFileConvertType actions)
{
    // Angle brackets already in the text are parked on two private-use characters, so that
    // they are not taken for the tags the rewrite makes.
    constexpr QChar kOpen(0xFFF0);
    constexpr QChar kClose(0xFFF1);
    QString text = plain.TakeText();
    alterations_made += static_cast<std::int32_t>(Replace2With4In(text, u'<', kOpen, u'>', kClose));
    qsizetype dividers = 0;
    if (actions.contains(TC_COCOA_To_Word_Tag))
        WordTagFormInPlace(text, COCOA_divider, &dividers);
    else
        TagWordFormInPlace(text, COCOA_divider, &dividers);
    alterations_made += static_cast<std::int32_t>(dividers);
    Replace2With4In(text, kOpen, u'<', kClose, u'>');
    plain.SetText(std::move(text));
}

void TTextConverter::AngleBracketWords()
{
    // The rewrite turns the white space that ends a word into its ">": a word at the end of a
    // line would take the first character of the line end with it. A control character the text
    // does not hold goes before each line end, to be taken instead, and what is left of them
    // goes afterwards, so every line end (CR LF, LF or CR) stays whole.
    const QString &text = plain.Text();
    const QChar stand = controlCharacterNotIn(text);
    qsizetype changed = 0;
    if (stand.isNull()) {
        plain.SetText(AngleBracketWordsOf(text, &changed));
    } else {
        QString out = AngleBracketWordsOf(withCharBeforeLineEnds(text, stand), &changed);
        out.remove(stand);
        plain.SetText(std::move(out));
    }
    alterations_made += static_cast<std::int32_t>(changed);
}

void TTextConverter::SwapTagsAndWords()
{
    qsizetype swapped = 0;
    plain.SetText(SwappedTagsAndWords(plain.Text(), TagsNotToSwap.get(), &swapped));
    alterations_made += static_cast<std::int32_t>(swapped);
}

bool TTextConverter::SimplifyXML()
{
    QString text = plain.TakeText();
    const qsizetype spans = XMLSimplified(text, XML_Simplication.XML_start,
                                          XML_Simplication.XML_End, XML_Simplication.Removals);
    plain.SetText(std::move(text));
    alterations_made += static_cast<std::int32_t>(spans);
    return spans > 0;
}

bool TTextConverter::StraightenQuotesAndDashes()
{
    QString text = plain.TakeText();
    const qsizetype n = StraightenedQuotesAndDashes(text);
    alterations_made += static_cast<std::int32_t>(n);
    plain.SetText(std::move(text));
    return n > 0;
}

void TTextConverter::ReplaceCharsOrWords()
{
    if (conversion_actions.contains(TC_Replace_words) && LoadedAMatchList(QString()) && lemholder) {
        QString text = plain.TakeText();
        alterations_made +=
            static_cast<std::int32_t>(BlankedMatchWords(text, lemholder->MatchListWords()));
        plain.SetText(std::move(text));
    }
    if (!conversion_actions.contains(TC_Replace_chars) || CharsToReplace.isEmpty())
        return;
    QString text = plain.TakeText();
    if (ReplacementChar < 0xFFFF) {
        alterations_made += static_cast<std::int32_t>(
            ReplaceAnyOfTheseWithChar(text, CharsToReplace, QChar(ReplacementChar)));
    } else {
        text = StrippedOfChars(text, CharsToReplace);
        ++alterations_made;
    }
    plain.SetText(std::move(text));
}

void TTextConverter::CutLineBreaksInsideSentences()
{
    // Only deletions: the text changed exactly when it got shorter.
    QString text = plain.TakeText();
    WithCRLFLineEnds(text, [this](QString &t) {
        const qsizetype before = t.size();
        LineBreaksInsideSentencesCutInPlace(t);
        if (t.size() != before)
            ++alterations_made;
    });
    plain.SetText(std::move(text));
}

void TTextConverter::CutSpaces()
{
    QString text = plain.TakeText();
    const qsizetype before = text.size();
    SpacesCutW(text);
    if (text.size() != before)
        ++alterations_made;
    plain.SetText(std::move(text));
}

void TTextConverter::Scramble()
{
    if (plain.Encrypted) {
        // A scrambled source was restored when it was loaded, so that every step saw its text;
        // it is written as plain text.
        plain.Encrypted = false;
        m_unscrambled = true;
        ++alterations_made;
        return;
    }
    if (Encrypt_Str.isEmpty())
        return; // nothing is accepted, and the write refuses
    // The mark holds a key derived from the user's scrambling string, so that the string
    // itself never reaches the file; the text loader hands the mark to the unscrambling
    // routine as its key.
    const QByteArray digest =
        QCryptographicHash::hash(Encrypt_Str.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The writer would trim the end of the text: trim it before scrambling, so that the
    // scrambled units are all written.
    plain.AcceptScrambledText(
        ScrambledFramed(plain.Text().trimmed(), QString::fromLatin1(digest.left(40))));
    ++alterations_made;
}

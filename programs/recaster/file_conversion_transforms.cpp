// The converter's transforms of whole texts, lemmas, multi-word units, extraction, XML,
// scrambling, subtitles and translation memories, and the document readers. Each is one call
// from ConvertedAFile; for now each leaves the text as it is.

#include "programs/recaster/file_conversion.h"

void TTextConverter::CutHeader() {}

void TTextConverter::InsertParaNumbers() {}

TTextConversionResult TTextConverter::ConvertTMXFile(const QString &fullname,
                                                     bool ConvertToOtherDir)
{
    Q_UNUSED(fullname);
    Q_UNUSED(ConvertToOtherDir);
    return tcr_failed;
}

TTextConversionResult TTextConverter::HandleMWUs(bool underscoring)
{
    Q_UNUSED(underscoring);
    MWU_strings_processed = 0;
    return tcr_unchanged;
}

std::int32_t TTextConverter::Lemmatise()
{
    return 0;
}

TTextConversionResult TTextConverter::ExtractChunks()
{
    return tcr_failed;
}

void TTextConverter::ColumnTaggedText() {}

void TTextConverter::RemoveLineBreaks() {}

void TTextConverter::COCOAForms(TSetOfTFileConvertType actions)
{
    Q_UNUSED(actions);
}

void TTextConverter::AngleBracketWords() {}

void TTextConverter::SwapTagsAndWords() {}

bool TTextConverter::SimplifyXML()
{
    return false;
}

bool TTextConverter::StraightenQuotesAndDashes()
{
    return false;
}

void TTextConverter::ReplaceCharsOrWords() {}

void TTextConverter::CutLineBreaksInsideSentences() {}

void TTextConverter::CutSpaces() {}

std::int32_t TTextConverter::SRTTranscript(QString &outputName)
{
    Q_UNUSED(outputName);
    return 0;
}

void TTextConverter::Scramble() {}

void TTextConverter::ProcessSRTMasterfiles() {}

QString TTextConverter::ReadDocumentText(const QString &fullname, const QString &lowerExtension,
                                         bool *setsUnicode)
{
    Q_UNUSED(fullname);
    Q_UNUSED(lowerExtension);
    *setsUnicode = false;
    return {};
}

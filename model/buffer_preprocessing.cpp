#include "model/buffer_preprocessing.h"

#include "framework/tag_handling_general.h"

bool TPreProcessingContext::Unicode() const
{
    return (fTagHandler ? fTagHandler->CharSize : CharSize) == 2;
}

int CriterionGroup(int criterion)
{
    if (criterion >= 1 && criterion <= 15)
        return (criterion - 1) / 3 + 1;
    return 0;
}

TSameGroupCriteriaTable BuildSameGroupCriteriaTable()
{
    return {};
}

void SetTextSelectCriterion(TPreProcessingContext &, int, const Ttext_select_W_WITHIN &) {}

bool PreProcessing(TPreProcessingContext &, std::int32_t)
{
    return true;
}

bool DoPreTagPreProcessing(TPreProcessingContext &, std::int32_t)
{
    return true;
}

bool TextMeetsCriteria(TPreProcessingContext &)
{
    return true;
}

bool CutHeader(TPreProcessingContext &)
{
    return false;
}

void MarkClusterTags(TPreProcessingContext &, const QString &) {}
void HandleAllowables(TPreProcessingContext &) {}
void BlankIgnoredTags(TPreProcessingContext &) {}
void MarkIgnoredTags(TPreProcessingContext &) {}
void CutLowerCaseWords(TPreProcessingContext &) {}
void CutUpperCaseWords(TPreProcessingContext &) {}
void Capitalise(TPreProcessingContext &) {}

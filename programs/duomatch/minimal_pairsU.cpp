#include "programs/duomatch/minimal_pairsU.h"

TFormMinimalPairs::TFormMinimalPairs(QWidget *parent) : TUtilitiesBaseRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormMinimalPairs"));
    resize(640, 480);
}

#include "programs/duomatch/text_format_checkerU.h"

TFormChooseColsAndRows::TFormChooseColsAndRows(QWidget *parent)
    : TTMSStyleableRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormChooseColsAndRows"));
}

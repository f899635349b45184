#include "framework/ui/ini_styleable_form.h"

#include "platform/settings_library/pivotlib.h"

QString TTMSIniStyleableRepositoryForm::TheIniName() const
{
    QString dir = GetUserReadWriteFolder();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + objectName() + QStringLiteral(".ini");
}

#pragma once

// What fontconfig's own tools answer, read by the tests as the reference for the font table
// and for the fonts new languages get: fc-list's fonts of a language and fc-match's best one.

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace lxtest {

inline bool FontconfigToolsInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("fc-list")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("fc-match")).isEmpty();
}

// The output lines of a fontconfig tool.
inline QStringList FontconfigToolLines(const QString &tool, const QStringList &arguments)
{
    QProcess fc;
    fc.start(tool, arguments);
    fc.waitForFinished(20000);
    return QString::fromUtf8(fc.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Every family name of the fonts fc-list lists for a language.
inline QSet<QString> FcListFamilies(const QString &lang)
{
    QSet<QString> names;
    for (const QString &line :
         FontconfigToolLines(QStringLiteral("fc-list"),
                             {QStringLiteral(":lang=") + lang, QStringLiteral("family")})) {
        for (const QString &name : line.split(QLatin1Char(',')))
            names.insert(name.trimmed());
    }
    return names;
}

// The family names of the font fc-match matches best for a language, its first name first.
inline QStringList FcMatchFamilies(const QString &lang)
{
    QStringList names;
    const QStringList lines = FontconfigToolLines(
        QStringLiteral("fc-match"),
        {QStringLiteral("-f"), QStringLiteral("%{family}\\n"), QStringLiteral(":lang=") + lang});
    for (const QString &name : lines.value(0).split(QLatin1Char(','), Qt::SkipEmptyParts))
        names.append(name.trimmed());
    return names;
}

// Qt names a family found at several foundries "Family [Foundry]".
inline QString BareFamily(QString name)
{
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
    return name.remove(foundry);
}

} // namespace lxtest

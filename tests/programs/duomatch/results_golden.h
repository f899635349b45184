#pragma once

// A small word list that shows every rule, an end letter that blocks one insertion and one that
// does not, the comma and space between matches, numbered lines and the closing line; and the
// results file a run must make of it, byte for byte.

#include "platform/resources/resources.h"
#include "programs/duomatch/minimal_pairs_run.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace golden {

// A heading line, then the words; one empty line.
inline const QByteArray kWordList("Word\tFreq\n"
                                  "cat\t12\n"
                                  "cart\t3\n"
                                  "card\t4\n"
                                  "\n"
                                  "crat\t2\n"
                                  "tca\t7\n"
                                  "cats\t5\n"
                                  "pas\t2\n"
                                  "pass\t9\n");
inline constexpr int kFirstRow = 2;
inline constexpr int kWords = 8;
// The header's date, written in the C locale.
inline const QDate kToday(2024, 3, 5);

// The run's settings besides the file names: every rule on, "s" as end letter, words of 3
// letters or more, frequencies up to 100.
inline void applySettings(duomatch::MinimalPairsSettings &s)
{
    s.anagrams = true;
    s.end_letters = QStringLiteral("s");
    s.min_length = 3;
    s.max_freq = 100;
}

// The header as the run must write it: the resource texts the header names, in order, with
// their values (every rule on, end letters "s", minimum length 3, maximum frequency 100).
inline QStringList expectedHeader(const QString &inputName, int nWords)
{
    const QString tab = QStringLiteral("\t");
    return {
        lx::Res(u"_LXMinimalPairsAnalysis") + QStringLiteral("  ") +
            QLocale::c().toString(kToday, QLocale::ShortFormat),
        lx::FormatRes(u"_LXNWordsInFileX", {double(nWords), inputName}),
        lx::Res(u"_LXRules") + QStringLiteral(":"),
        tab + lx::FormatRes(u"_LXInsertionDeletionRule", {QStringLiteral("yes")}),
        tab + lx::FormatRes(u"_LXSwappedLetterRule", {QStringLiteral("yes")}),
        tab + lx::FormatRes(u"_LX1LetterDifferenceRule", {QStringLiteral("yes")}),
        tab + lx::FormatRes(u"_LXAnagramsRule", {QStringLiteral("yes")}),
        lx::Res(u"_LXSettings") + QStringLiteral(":"),
        tab + lx::FormatRes(u"_LXEndLettersToIgnore", {QStringLiteral("s")}),
        tab + lx::FormatRes(u"_LXMinimumMatchLetters", {1}),
        tab + lx::FormatRes(u"_LXMinimumLengthLetters", {3}),
        tab + lx::FormatRes(u"_LXDisregardingFirstNLetters", {0}),
        tab + lx::Res(u"_LXCheckingAllWords"),
        tab + lx::FormatRes(u"_LXMaxFreqFor1LetterDifference", {100}),
        QStringLiteral("**************************"),
    };
}

// The result lines and the closing line, each ended by CR LF.
inline const QString kResultLines =
    QStringLiteral("1\tcat\t(12)\ttca(7)[Anag.],cart(3)[Insert] ,crat(2)[Insert] \r\n"
                   "2\tpas\t(2)\tpass(9)[Insert]\r\n"
                   "3\ttca\t(7)\tcat(12)[Anag.]\r\n"
                   "4\tcard\t(4)\tcart(3)[1-letter]\r\n"
                   "5\tcart\t(3)\tcat(12)[Insert],card(4)[1-letter] ,crat(2)[Swap] \r\n"
                   "6\tcrat\t(2)\tcat(12)[Insert],cart(3)[Swap] \r\n"
                   "7\tpass\t(9)\tpas(2)[Insert]\r\n"
                   "**************************\r\n");
inline constexpr int kResultCount = 7;

inline QByteArray utf16le(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// The whole results file: byte-order mark, header, result lines, closing line.
inline QByteArray expectedFile(const QString &inputName)
{
    QString text;
    for (const QString &line : expectedHeader(inputName, kWords))
        text += line + QStringLiteral("\r\n");
    return QByteArray("\xFF\xFE", 2) + utf16le(text + kResultLines);
}

} // namespace golden

/*
 * Checks the table of text resources against itself and against the source tree. One test takes
 * the problems the table reports, one collects quoted ids from the source folders and looks each
 * up, and one compares every row's text with its declared argument kinds. That last test uses the
 * same placeholder scan twice: on the raw text, and again on the text after formatting.
 */
#include "platform/resources/resources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <vector>

namespace {

// A Format placeholder (not "%%"): optional index, "-", width, precision, then the type.
const QRegularExpression &placeholderPattern()
{
    // "%%" is tried first, so an escaped percent is taken as a pair and its second "%" cannot
    // start a placeholder. Only the type letter is captured: "%0:-8.2f" gives "f".
    static const QRegularExpression re(
        QStringLiteral("%%|%(?:(?:\\d+|\\*):)?-?(?:\\d+|\\*)?(?:\\.(?:\\d+|\\*)?)?([a-zA-Z])"));
    return re;
}

// The type letters of a text's placeholders, in order; "?" for a "%" that starts no
// placeholder.
QStringList placeholderKinds(const QString &text)
{
    QStringList kinds;
    qsizetype from = 0;
    while (true) {
        const qsizetype percent = text.indexOf(QLatin1Char('%'), from);
        if (percent < 0)
            break;
        // The match has to begin at this very "%". Unanchored, it would run on to a later
        // placeholder and a stray "%" would go unnoticed: "5% of %s" gives "?" and then "s".
        const auto m = placeholderPattern().match(text, percent, QRegularExpression::NormalMatch,
                                                  QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) {
            kinds << QStringLiteral("?");
            // Steps over the "%" alone, so a placeholder right behind it is still found: "%-%s"
            // gives "?", "s".
            from = percent + 1;
            continue;
        }
        if (m.captured(0) != u"%%")
            kinds << m.captured(1).toLower();
        from = m.capturedEnd(0);
    }
    return kinds;
}

// The source root, as the build gives it.
QString sourceRoot()
{
    return QString::fromUtf8(LX_SOURCE_DIR);
}

TEST(ResourceTable, ReadsEveryLine)
{
    const QStringList &problems = lx::ResourceTableProblems();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // An empty or badly shortened table could have no problems to report, so the row count has a
    // lower limit too.
    EXPECT_GT(lx::ResourceRows().size(), 490);
}

// Every identifier the code asks for (u"_LX...") has a row.
TEST(ResourceTable, HasEveryIdUsedInTheSource)
{
    const QDir root(sourceRoot());
    // Folders that do not exist are skipped below, so a wrong root has to stop the test here.
    ASSERT_TRUE(root.exists(QStringLiteral("platform/resources/strings.tsv")))
        << "source root not found: " << LX_SOURCE_DIR;
    // Finds only ids written whole in one u"" literal; an id joined from parts is not seen.
    const QRegularExpression idUse(QStringLiteral("u\"(_LX[A-Za-z0-9_]+)\""));
    QMap<QString, QString> missing; // id -> first file that uses it
    int filesScanned = 0;
    for (const char *folder :
         {"platform", "framework", "model", "concordance", "lexis", "programs"}) {
        const QString dir = root.filePath(QString::fromLatin1(folder));
        if (!QFileInfo(dir).isDir())
            continue;
        QDirIterator it(dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            ++filesScanned;
            const QString source = QString::fromUtf8(file.readAll());
            for (const auto &m : idUse.globalMatch(source)) {
                const QString id = m.captured(1);
                if (!lx::HasRes(id) && !missing.contains(id))
                    missing.insert(id, root.relativeFilePath(path));
            }
        }
    }
    EXPECT_GT(filesScanned, 0);
    for (auto it = missing.cbegin(); it != missing.cend(); ++it)
        ADD_FAILURE() << it.key().toStdString() << " (used in " << it.value().toStdString()
                      << ") has no row in strings.tsv";
}

// Each row's placeholders match its declared argument kinds in number, kind and order, and
// filling the text with values of those kinds leaves no placeholder behind.
TEST(ResourceTable, PlaceholdersMatchTheDeclaredArguments)
{
    const QString validKinds = QStringLiteral("sduxefgnmp");
    for (const lx::ResourceRow &row : lx::ResourceRows()) {
        const QStringList kinds = placeholderKinds(row.text);
        EXPECT_EQ(kinds.size(), row.argKinds.size())
            << row.id.toStdString() << ": \"" << row.text.toStdString() << "\" has " << kinds.size()
            << " placeholders, " << row.argKinds.size() << " declared";
        // A stray "%" in a text fails here, as its "?" is no valid kind.
        EXPECT_EQ(kinds.join(u',').toStdString(), row.argKinds.join(u',').toStdString())
            << row.id.toStdString() << ": placeholder kinds differ from the declared ones";

        std::vector<lx::FormatArg> args;
        for (const QString &kind : row.argKinds) {
            // The length is tested as well because contains() also accepts an empty string or a
            // run such as "du".
            EXPECT_TRUE(kind.size() == 1 && validKinds.contains(kind))
                << row.id.toStdString() << ": unknown kind " << kind.toStdString();
            if (kind == u"s")
                args.emplace_back(QStringLiteral("x"));
            else if (kind == u"d" || kind == u"u" || kind == u"x" || kind == u"p")
                args.emplace_back(7);
            else
                args.emplace_back(1.5);
        }
        const QString filled = lx::Format(row.text, std::span<const lx::FormatArg>(args));
        // The sample values hold no "%", so whatever is found now comes from the row's own text.
        QStringList unfilled = placeholderKinds(filled);
        unfilled.removeAll(QStringLiteral("?")); // a "%" that "%%" left in the text
        EXPECT_TRUE(unfilled.isEmpty())
            << row.id.toStdString() << " filled: " << filled.toStdString();
    }
}

} // namespace

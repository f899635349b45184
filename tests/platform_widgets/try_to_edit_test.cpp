// Opening a produced file in the user's editor, and the file-name edit's dialog filter.

#include "platform/widgets/filename_edit.h"
#include "platform/widgets/try_to_edit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// One editor set-up: the variables (null: unset), whether the program starts, and what must
// be asked ("start:<program file name>" with the arguments before the file, or "url").
struct EditorRow
{
    const char *name;
    const char *visual;
    const char *editor;
    bool starts;
    const char *expected;
};

const EditorRow kEditors[] = {
    {"visual_with_its_arguments", "true --wait -n", "false", true, "start:true --wait -n"},
    {"editor_without_visual", nullptr, "true", true, "start:true"},
    {"visual_not_found_falls_to_editor", "no-such-editor-here", "true", true, "start:true"},
    {"quoted_program_arguments", "true \"two words\"", nullptr, true, "start:true two words"},
    {"no_editor_opens_with_the_desktop", nullptr, nullptr, true, "url"},
    {"empty_editor_opens_with_the_desktop", "", "", true, "url"},
    {"editor_that_cannot_start", "true", nullptr, false, "url"},
};

class TryToEditTest : public ::testing::TestWithParam<EditorRow>
{
protected:
    void SetUp() override
    {
        m_saved = lx::editorOpeners();
        m_visual = qgetenv("VISUAL");
        m_editor = qgetenv("EDITOR");
        m_hadVisual = qEnvironmentVariableIsSet("VISUAL");
        m_hadEditor = qEnvironmentVariableIsSet("EDITOR");
    }
    void TearDown() override
    {
        lx::editorOpeners() = m_saved;
        restore("VISUAL", m_hadVisual, m_visual);
        restore("EDITOR", m_hadEditor, m_editor);
    }
    static void set(const char *name, const char *value)
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    static void restore(const char *name, bool had, const QByteArray &value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    lx::EditorOpeners m_saved;
    QByteArray m_visual, m_editor;
    bool m_hadVisual = false, m_hadEditor = false;
};

TEST_P(TryToEditTest, StartsTheEditorWithoutAShellOrHandsTheFileToTheDesktop)
{
    const EditorRow &row = GetParam();
    set("VISUAL", row.visual);
    set("EDITOR", row.editor);
    QTemporaryDir dir;
    // A name a shell would split and run; it must reach the editor as one argument.
    const QString file = dir.filePath(QStringLiteral("results; rm -rf x $(y).txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString started, workIn;
    QStringList args;
    QList<QUrl> urls;
    lx::editorOpeners().startDetached = [&](const QString &p, const QStringList &a,
                                            const QString &folder) {
        started = p;
        args = a;
        workIn = folder;
        return row.starts;
    };
    lx::editorOpeners().openUrl = [&](const QUrl &url) {
        urls.append(url);
        return true;
    };

    EXPECT_TRUE(lx::TryToEdit(file, dir.path()));
    const QString expected = QString::fromLatin1(row.expected);
    if (expected == QLatin1String("url")) {
        EXPECT_EQ(urls, QList<QUrl>{QUrl::fromLocalFile(file)});
        return;
    }
    EXPECT_TRUE(urls.isEmpty());
    QStringList words = expected.mid(6).split(u' ');
    EXPECT_EQ(QFileInfo(started).fileName(), words.takeFirst());
    EXPECT_TRUE(QFileInfo(started).isAbsolute());
    if (expected.endsWith(QLatin1String("two words")))
        words = QStringList{QStringLiteral("two words")};
    EXPECT_EQ(args, words + QStringList{file});
    EXPECT_EQ(workIn, dir.path());
}

INSTANTIATE_TEST_SUITE_P(Editors, TryToEditTest, ::testing::ValuesIn(kEditors),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(TryToEdit, AMissingFileOpensNothing)
{
    const lx::EditorOpeners saved = lx::editorOpeners();
    int calls = 0;
    lx::editorOpeners().startDetached = [&](const QString &, const QStringList &,
                                            const QString &) { return ++calls > 0; };
    lx::editorOpeners().openUrl = [&](const QUrl &) { return ++calls > 0; };
    QTemporaryDir dir;
    EXPECT_FALSE(lx::TryToEdit(dir.filePath(QStringLiteral("gone.txt")), dir.path()));
    EXPECT_FALSE(lx::TryToEdit(dir.path(), dir.path()));
    lx::editorOpeners() = saved;
    EXPECT_EQ(calls, 0);
}

TEST(FileNameEdit, TurnsTheSuitesFilterIntoDialogFilters)
{
    using lx::FileNameEdit;
    EXPECT_EQ(FileNameEdit::DialogFilter(
                  QStringLiteral("Vocabler files (*.lst)|*.lst|Text files (*.txt)|*.txt|"
                                 "All files (*.*)|*.*|")),
              QStringLiteral("Vocabler files (*.lst);;Text files (*.txt);;All files (*)"));
    EXPECT_EQ(FileNameEdit::DialogFilter(QStringLiteral("Texts|*.txt;*.text")),
              QStringLiteral("Texts (*.txt *.text)"));
    EXPECT_EQ(FileNameEdit::DialogFilter(QString()), QString());
}

} // namespace

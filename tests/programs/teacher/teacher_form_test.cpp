#include "platform/dialogs/file_editing.h"
#include "platform/documents/rtf_reader.h"
#include "programs/teacher/teacherU.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

// A program folder <home>/bin with <home>/share/lantrovex beside it, and the open requests
// recorded instead of run.
class TeacherFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedHooks = lx::openHooks();
        lx::openHooks().openUrl = [this](const QString &u) {
            opened << u;
            return opens;
        };
        lx::openHooks().startDetached = [this](const QString &p, const QStringList &) {
            opened << p;
            return opens;
        };
        QDir().mkpath(home.file(QStringLiteral("bin")));
        shareDir = home.file(QStringLiteral("share/lantrovex"));
        QDir().mkpath(shareDir);
        qputenv("LANTROVEX_BIN_DIR", home.file(QStringLiteral("bin")).toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("Instructions"));
    }
    void TearDown() override
    {
        lx::openHooks() = m_savedHooks;
        qunsetenv("LANTROVEX_BIN_DIR");
    }

    void writeNotes(const QByteArray &rtf)
    {
        QFile f(shareDir + QStringLiteral("/teacher.rtf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf);
    }

    // Clicks the middle of the first run of text in the view.
    void clickText(TFormTeacher &form, const QString &text)
    {
        QTextBrowser *view = form.ui.RichEditWithLinks1;
        const int at = static_cast<int>(view->document()->toPlainText().indexOf(text));
        ASSERT_GE(at, 0);
        QTextCursor c(view->document());
        c.setPosition(at + static_cast<int>(text.size()) / 2);
        const QPoint p = view->cursorRect(c).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    QString shareDir;
    QStringList opened;
    bool opens = true;

private:
    lx::OpenHooks m_savedHooks;
};

// What each clicked link text opens: "@" without the prefix gets "mailto:", the prefix in any
// case is kept, web addresses are opened as they are; file, javascript and bare paths never
// reach the opener, and the user is told.
TEST_F(TeacherFormTest, LinkTextsOpenOnlyWebAndMailAddresses)
{
    TFormTeacher form;
    struct Case
    {
        QString link;
        QString opened; // empty: nothing is opened
        bool box;
    };
    const Case cases[] = {
        {QStringLiteral("ann@example.org"), QStringLiteral("mailto:ann@example.org"), false},
        {QStringLiteral("MAILTO:ann@example.org"), QStringLiteral("MAILTO:ann@example.org"), false},
        {QStringLiteral("mailto:ann@example.org"), QStringLiteral("mailto:ann@example.org"), false},
        {QStringLiteral("https://example.org/a?b=c"), QStringLiteral("https://example.org/a?b=c"),
         false},
        {QStringLiteral("http://example.org"), QStringLiteral("http://example.org"), false},
        {QStringLiteral("file:///bin/sh"), QString(), true},
        {QStringLiteral("javascript:alert(1)"), QString(), true},
        {QStringLiteral("/usr/bin/xterm"), QString(), true},
        {QStringLiteral("evil.desktop"), QString(), true},
        {QString(), QString(), false},
    };
    for (const Case &c : cases) {
        opened.clear();
        dialogs->boxes.clear();
        form.RichEditWithLinks1HyperlinkClicked(c.link);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(opened.isEmpty()) << c.link.toStdString();
        } else {
            ASSERT_EQ(opened.size(), 1) << c.link.toStdString();
            EXPECT_EQ(opened[0].compare(c.opened, Qt::CaseInsensitive), 0)
                << opened[0].toStdString();
        }
        EXPECT_EQ(dialogs->boxes.size(), c.box ? 1 : 0) << c.link.toStdString();
    }
    // A file address with "@" becomes a mail address, never a file.
    EXPECT_EQ(TeacherLinkAddress(QStringLiteral("file:///tmp/a@b")),
              QStringLiteral("mailto:file:///tmp/a@b"));
}

// Before, a link that nothing could open was dropped without a word.
TEST_F(TeacherFormTest, ALinkNothingOpensIsNamedInAMessage)
{
    TFormTeacher form;
    opens = false;
    form.RichEditWithLinks1HyperlinkClicked(QStringLiteral("https://example.org/x"));
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(QStringLiteral("https://example.org/x")));
}

TEST_F(TeacherFormTest, NoNotesFileGivesAnEmptyViewAndTheTitle)
{
    TFormTeacher form;
    form.FormCreate();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Instructions"));
    EXPECT_TRUE(form.ui.RichEditWithLinks1->document()->isEmpty());
    EXPECT_TRUE(form.ui.RichEditWithLinks1->isReadOnly());
    EXPECT_FALSE(form.ui.RichEditWithLinks1->openLinks());
    EXPECT_TRUE(dialogs->boxes.isEmpty());
    EXPECT_EQ(TFormTeacher::NotesFileName(), shareDir + QStringLiteral("/teacher.rtf"));
}

// The notes' links work when clicked: a field link, a marked mail address, and a damaged
// tail that still shows what came before it.
TEST_F(TeacherFormTest, ClickedLinksInTheNotesOpen)
{
    writeNotes("{\\rtf1\\ansi Read {\\field{\\*\\fldinst HYPERLINK \"https://example.org/notes\"}"
               "{\\fldrslt the notes online}} or write to someone.else@example.org today.\\par "
               "Damaged {\\b tail");
    TFormTeacher form;
    form.FormCreate();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString text = form.ui.RichEditWithLinks1->document()->toPlainText();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Damaged tail")));

    clickText(form, QStringLiteral("notes online"));
    clickText(form, QStringLiteral("someone.else@example.org"));
    clickText(form, QStringLiteral("today"));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://example.org/notes"),
                                   QStringLiteral("mailto:someone.else@example.org")}));
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

// Notes longer than the window open at their top, the title in view, with the text cursor
// at the start, whatever the links and their marking left behind.
TEST_F(TeacherFormTest, LongNotesOpenAtTheirTitle)
{
    QByteArray rtf = "{\\rtf1\\ansi {\\b Notes for teachers}\\par ";
    for (int i = 0; i < 200; ++i)
        rtf += "Line " + QByteArray::number(i) + " of the notes, ask ann@example.org.\\par ";
    rtf += "{\\field{\\*\\fldinst HYPERLINK \"https://example.org/end\"}{\\fldrslt the end}}}";
    writeNotes(rtf);
    TFormTeacher form;
    form.FormCreate();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    QTextBrowser *view = form.ui.RichEditWithLinks1;
    ASSERT_GT(view->verticalScrollBar()->maximum(), 0); // the notes are longer than the view
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(view->textCursor().position(), 0);
    const QTextCursor title = view->document()->find(QStringLiteral("Notes for teachers"));
    ASSERT_FALSE(title.isNull());
    EXPECT_TRUE(view->viewport()->rect().contains(view->cursorRect(title)));
}

// The notes the build ships are read whole, and their links are web and mail addresses.
TEST_F(TeacherFormTest, TheShippedNotesReadWholeWithSafeLinks)
{
    QTextDocument doc;
    const auto read = lx::documents::LoadRtfFile(
        QStringLiteral(LX_SOURCE_DIR "/programs/teacher/teacher.rtf"), &doc);
    ASSERT_TRUE(read.ok) << read.problem.toStdString();
    EXPECT_GE(lx::documents::FindAndSelectMailtos(&doc), 1);
    int links = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isAnchor())
                continue;
            ++links;
            EXPECT_TRUE(lx::IsAVisitableAddress(TeacherLinkAddress(f.anchorHref())))
                << f.anchorHref().toStdString();
        }
    }
    EXPECT_GE(links, 2);
}

} // namespace

namespace {

// A screenshot of the shipped notes, for a person to look at: set LX_SCREENSHOT_DIR (and run
// under a real display server) to write it.
TEST_F(TeacherFormTest, ScreenshotOfTheShippedNotes)
{
    const QString out = qEnvironmentVariable("LX_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "LX_SCREENSHOT_DIR not set";
    QFile shipped(QStringLiteral(LX_SOURCE_DIR "/programs/teacher/teacher.rtf"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    writeNotes(shipped.readAll());
    TFormTeacher form;
    form.FormCreate();
    form.show();
    QTest::qWait(150);
    QDir().mkpath(out);
    EXPECT_TRUE(form.grab().save(out + QStringLiteral("/teacher.png")));
}

} // namespace

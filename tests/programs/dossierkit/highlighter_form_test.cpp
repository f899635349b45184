#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/file_editing.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/system/units.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/office_status_bar.h"
#include "programs/dossierkit/file_utilitiesU.h"
#include "programs/dossierkit/one_text_file_shower.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using dossierkit::TFormOneTextFileShower;

namespace {

class HighlighterFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lx::ResetUnitsForTests();
        lx::InitialiseFrameworkUnits(lxtool::dossierkit);
        m_dataModule = std::make_unique<TDataModuleLantrovex>();
        m_savedOpen = lx::openHooks();
        lx::openHooks().startDetached = [this](const QString &, const QStringList &args) {
            opened.append(args.value(args.size() - 1));
            return true;
        };
        lx::openHooks().openUrl = [this](const QString &url) {
            opened.append(url);
            return true;
        };
        form = std::make_unique<TFormFileUtilities>();
        form->create();
    }

    void TearDown() override
    {
        form.reset();
        m_dataModule.reset();
        lx::openHooks() = m_savedOpen;
        lx::FinaliseUnits();
        lx::ResetUnitsForTests();
        lx::ResetClosingFlagForTests();
        Global_YieldProcessProc = nullptr;
        global_panic_state = 0;
    }

    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    void load(const QString &text, const QString &words)
    {
        form->ui.AdvFileNameEditHighlighter->setText(text);
        form->ui.AdvFileNameEditHighlightWords->setText(words);
        form->ui.AdvGlowButtonHighlight->click();
    }

    QStringList rows() const
    {
        QStringList out;
        const QListWidget *list = form->FormOneTextFileShower->ui.StyledListboxSLs;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text());
        return out;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    QTemporaryDir dir;
    QStringList opened;
    std::unique_ptr<TFormFileUtilities> form;

private:
    std::unique_ptr<TDataModuleLantrovex> m_dataModule;
    lx::OpenHooks m_savedOpen;
};

TEST_F(HighlighterFormTest, LoadShowsHitsListedByCountAndReusesTheWindow)
{
    const QString text = write(QStringLiteral("first.txt"),
                               "The cat sat.\r\nA dog, a cat and a Cat.\r\nNo bird here.\r\n");
    const QString words = write(QStringLiteral("words.txt"), "dog\r\ncat\r\nfish\r\n");
    load(text, words);
    ASSERT_TRUE(form->FormOneTextFileShower);
    TFormOneTextFileShower &viewer = *form->FormOneTextFileShower;
    EXPECT_TRUE(viewer.isVisible());
    // Both Stop panels show the shared Stop image.
    for (TAdvOfficeStatusBar *bar : {viewer.ui.AdvOfficeStatusBar1, viewer.PaiStatusBar.data()}) {
        ASSERT_TRUE(bar);
        const auto *stop = qobject_cast<QAbstractButton *>(bar->panelWidget(8));
        ASSERT_TRUE(stop);
        EXPECT_FALSE(stop->icon().isNull());
    }
    EXPECT_FALSE(viewer.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("first.txt"));
    EXPECT_EQ(viewer.current_short_filename, QStringLiteral("first.txt"));
    // Only words with hits, most hits first; the query gives the word and its count.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("cat (3)"), QStringLiteral("dog (1)")}));
    QString word;
    EXPECT_EQ(viewer.RowCount(0, &word), 3);
    EXPECT_EQ(word, QStringLiteral("cat"));
    EXPECT_EQ(viewer.RowCount(5), dossierkit::kNoCountForRow);
    EXPECT_TRUE(viewer.ui.StyledListboxSLs->isVisibleTo(&viewer));

    // The first hit is selected; ">" and "<" step through the hits in text order.
    auto *rich = viewer.ui.SourceTextRich;
    EXPECT_EQ(rich->textCursor().selectedText(), QStringLiteral("cat"));
    EXPECT_EQ(rich->textCursor().selectionStart(), 4);
    // The blocks in view carry the hits in bold.
    rich->FormatVisibleBlocks();
    const QList<QTextLayout::FormatRange> formats =
        rich->document()->findBlock(14).layout()->formats();
    ASSERT_EQ(formats.size(), 3);
    EXPECT_EQ(formats[0].start, 2);
    EXPECT_EQ(formats[0].length, 3);
    EXPECT_EQ(formats[0].format.fontWeight(), QFont::Bold);
    EXPECT_EQ(formats[2].start, 19);
    viewer.PanelClick(7);
    EXPECT_EQ(rich->textCursor().selectedText(), QStringLiteral("dog"));
    viewer.PanelClick(7);
    viewer.PanelClick(7);
    viewer.PanelClick(7);
    EXPECT_EQ(rich->textCursor().selectedText(), QStringLiteral("Cat"));
    viewer.PanelClick(7); // no further hit: stays
    EXPECT_EQ(rich->CurrentHit(), 3);
    viewer.PanelClick(6);
    EXPECT_EQ(rich->CurrentHit(), 2);
    // The text has three lines (the line break at its end starts no fourth).
    EXPECT_EQ(viewer.ui.AdvOfficeStatusBar1->panelText(10),
              QStringLiteral("Item 3 of 4, line 2 of 3"));

    // Choosing "cat" in the list steps through its hits only.
    viewer.ui.StyledListboxSLs->setCurrentRow(0);
    Q_EMIT viewer.ui.StyledListboxSLs->itemClicked(viewer.ui.StyledListboxSLs->item(0));
    viewer.PanelClick(6);
    EXPECT_EQ(rich->textCursor().selectionStart(), 4);
    viewer.PanelClick(7); // skips "dog" at 15
    EXPECT_EQ(rich->textCursor().selectionStart(), 22);

    viewer.ui.InfoOnScores1->trigger();
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("Total: 4\rdog (1),cat (3)"));
    EXPECT_EQ(dialogs->boxes[0].helpContext, 6040);

    // "Highlight selected" shows that word's hits only; "Highlight all" brings all back.
    viewer.ui.StyledListboxSLs->setCurrentRow(1);
    viewer.ui.HighlightSelected1->trigger();
    ASSERT_EQ(rich->Hits().size(), 1);
    EXPECT_EQ(rich->Hits()[0].start, 15);
    viewer.ui.HighlightAll1->trigger();
    EXPECT_EQ(rich->Hits().size(), 4);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("cat (3)"), QStringLiteral("dog (1)")}));

    // The plot shows each hit at its place; the ruler follows menu item 46.
    ASSERT_FALSE(viewer.ui.PCPLotBar1->isHidden());
    EXPECT_EQ(viewer.ui.PCPLotBar1->Positions(), (std::vector<std::int64_t>{4, 15, 22, 32}));
    const bool ruler = viewer.ui.ShowRuler1->isChecked();
    viewer.ui.ShowRuler1->trigger();
    EXPECT_EQ(GetMenuItemChecked(46), !ruler);
    EXPECT_EQ(viewer.ui.PCPLotBar1->ShowRuler(), !ruler);
    EXPECT_EQ(
        dossierkit::TPlotBar::RowOf(std::int64_t{3'000'000'000}, std::int64_t{4'000'000'000}, 400),
        300);

    // RTF: declining the overwrite writes nothing; agreeing writes the bold runs; an
    // unwritable target is reported.
    const QString rtf = write(QStringLiteral("out.rtf"), "old");
    dialogs->boxes.clear();
    dialogs->answers = {lx::mrNo};
    EXPECT_FALSE(viewer.AutoSaveAsRTF(rtf));
    QFile kept(rtf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    kept.close();
    EXPECT_EQ(dialogs->boxes.size(), 1);
    dialogs->boxes.clear();
    dialogs->answers = {lx::mrYes, lx::mrNo};
    EXPECT_TRUE(viewer.AutoSaveAsRTF(rtf, QStringLiteral("Head")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray written = kept.readAll();
    kept.close();
    EXPECT_TRUE(written.startsWith("{\\rtf1"));
    EXPECT_TRUE(written.contains("Head\\par\nThe {\\b\\cf2 cat} sat."));
    EXPECT_EQ(dialogs->boxes.size(), 2); // the overwrite question and the saved-open offer
    dialogs->boxes.clear();
    EXPECT_FALSE(viewer.AutoSaveAsRTF(dir.filePath(QStringLiteral("no/such/folder/x.rtf"))));
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].icon, lx::BoxIcon::Error);
    dialogs->boxes.clear();

    // A second load reuses the window.
    const QString second = write(QStringLiteral("second.txt"), "fish and dog\n");
    TFormOneTextFileShower *before = form->FormOneTextFileShower.get();
    load(second, words);
    EXPECT_EQ(form->FormOneTextFileShower.get(), before);
    EXPECT_EQ(before->windowTitle(), QStringLiteral("second.txt"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("dog (1)"), QStringLiteral("fish (1)")}));
    EXPECT_EQ(before->ui.AdvOfficeStatusBar1->panelText(10),
              QStringLiteral("Item 1 of 2, line 1 of 1"));
    // A text without hits: no item is current, and nothing of the last text's is said.
    load(write(QStringLiteral("third.txt"), "no hits\nhere\n"), words);
    EXPECT_EQ(before->windowTitle(), QStringLiteral("third.txt"));
    EXPECT_TRUE(before->ui.AdvOfficeStatusBar1->panelText(10).isEmpty())
        << before->ui.AdvOfficeStatusBar1->panelText(10).toStdString();

    // "Edit" opens the word list.
    form->ui.AdvGlowButtonHighlighterEdit->click();
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_TRUE(opened.last().endsWith(QStringLiteral("words.txt")));
}

// Load and Edit say which input is empty and which file is missing; nothing is shown then.
TEST_F(HighlighterFormTest, EmptyInputsAndMissingFilesAreNamed)
{
    const QString text = write(QStringLiteral("t.txt"), "some words\n");
    const QString words = write(QStringLiteral("w.txt"), "words\n");
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    const QString notFilled = QStringLiteral("The form is not filled in correctly. ");
    const struct
    {
        const char *name;
        QString text, words;
        QString says;
    } rows[] = {
        {"no_text", QString(), words,
         notFilled + QStringLiteral("Name a file in \"Source text\".")},
        {"no_words", text, QStringLiteral("  "),
         notFilled + QStringLiteral("Name a file in \"list of highlight words\".")},
        {"missing_text", missing, words, QStringLiteral("Could not find the file ") + missing},
        {"missing_words", text, missing, QStringLiteral("Could not find the file ") + missing},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        dialogs->boxes.clear();
        load(row.text, row.words);
        EXPECT_FALSE(form->FormOneTextFileShower);
        ASSERT_EQ(dialogs->boxes.size(), 1);
        EXPECT_EQ(dialogs->boxes[0].text, row.says);
        EXPECT_EQ(dialogs->boxes[0].icon, lx::BoxIcon::Error);
    }
    dialogs->boxes.clear();
    form->ui.AdvFileNameEditHighlightWords->setText(QString());
    form->ui.AdvGlowButtonHighlighterEdit->click();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].text,
              notFilled + QStringLiteral("Name a file in \"list of highlight words\"."));
}

// Files whose names are not UTF-8 on disk load as any other.
TEST_F(HighlighterFormTest, NamesThatAreNotUtf8Load)
{
    const QByteArray folder = QFile::encodeName(dir.path());
    const auto nativeFile = [&](const QByteArray &name, const QByteArray &content) {
        const QByteArray path = folder + '/' + name;
        QFile f;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_TRUE(f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        f.write(content);
        return path;
    };
    const QByteArray text = nativeFile("caf\xE9.txt", "a cat\n");
    const QByteArray words = nativeFile("mots\xE9.txt", "cat\n");
    // Qt cannot name the files to remove them with the folder.
    const auto removeFiles = qScopeGuard([&] {
        ::unlink(text.constData());
        ::unlink(words.constData());
    });
    load(lx::files::NameFromNative(text), lx::files::NameFromNative(words));
    EXPECT_TRUE(dialogs->boxes.isEmpty()) << dialogs->boxes.value(0).text.toStdString();
    ASSERT_TRUE(form->FormOneTextFileShower);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("cat (1)")});
}

// An empty word list leaves the list box hidden and highlights nothing.
TEST_F(HighlighterFormTest, AnEmptyListHidesTheListBox)
{
    const QString text = write(QStringLiteral("t.txt"), "some words\n");
    const QString empty = write(QStringLiteral("empty.txt"), "\r\n  \r\n");
    load(text, empty);
    ASSERT_TRUE(form->FormOneTextFileShower);
    EXPECT_FALSE(form->FormOneTextFileShower->ui.StyledListboxSLs->isVisibleTo(
        form->FormOneTextFileShower.get()));
    EXPECT_TRUE(form->FormOneTextFileShower->ui.SourceTextRich->Hits().isEmpty());
    EXPECT_TRUE(form->FormOneTextFileShower->ui.PCPLotBar1->isHidden());
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

TEST_F(HighlighterFormTest, SimilarLinesAndGivenStringsAreHighlighted)
{
    const QString text = write(QStringLiteral("t.txt"), "a * b\nsame line\nother\n");
    load(text, write(QStringLiteral("w.txt"), "other\n"));
    ASSERT_TRUE(form->FormOneTextFileShower);
    TFormOneTextFileShower &viewer = *form->FormOneTextFileShower;
    auto *rich = viewer.ui.SourceTextRich;
    // Only lines that are whole lines of the text; "*" stands for itself.
    viewer.ComparisonWholeLines = {QStringLiteral("a * b"), QStringLiteral("same"),
                                   QStringLiteral(""), QStringLiteral("same line")};
    viewer.HighlightSimilarities();
    ASSERT_EQ(rich->Hits().size(), 2);
    EXPECT_EQ(rich->Hits()[0], (dossierkit::THighlightHit{0, 5, 0}));
    EXPECT_EQ(rich->Hits()[1], (dossierkit::THighlightHit{6, 9, 1}));

    viewer.AddStringsASSLsAndSeek({QStringLiteral("oth*"), QStringLiteral("b")});
    ASSERT_EQ(rich->Hits().size(), 2);
    EXPECT_EQ(rich->Hits()[0].start, 4);
    EXPECT_EQ(rich->Hits()[1].start, 16);
}

// Mark-up is greyed at load, the header is not searched, trimming finds the hits again where
// they moved, and the RTF saved loads back to the same text.
TEST_F(HighlighterFormTest, MarkupHeaderTrimAndRtfRoundTrip)
{
    const QString text = write(
        QStringLiteral("doc.txt"),
        "<HEADER>cat</HEADER>\r\n<p>The cat  \r\n\r\n\r\n\t\r\nsat, caf\xC3\xA9 cat</p>  \r\n");
    load(text, write(QStringLiteral("w.txt"), "cat\ncaf\xC3\xA9\n"));
    ASSERT_TRUE(form->FormOneTextFileShower);
    TFormOneTextFileShower &viewer = *form->FormOneTextFileShower;
    auto *rich = viewer.ui.SourceTextRich;
    const auto starts = [](const QList<dossierkit::THighlightHit> &ranges) {
        std::vector<qsizetype> out;
        for (const auto &r : ranges)
            out.push_back(r.start);
        return out;
    };
    EXPECT_EQ(starts(rich->Markup()), (std::vector<qsizetype>{0, 11, 21, 51}));
    // "cat" inside the header is not a hit.
    EXPECT_EQ(starts(rich->Hits()), (std::vector<qsizetype>{28, 43, 48}));

    viewer.ui.TrimTheText1->trigger();
    const QString trimmed =
        QStringLiteral("<HEADER>cat</HEADER>\n<p>The cat\n\nsat, caf\u00E9 cat</p>");
    EXPECT_EQ(rich->SourceText(), trimmed);
    EXPECT_EQ(starts(rich->Markup()), (std::vector<qsizetype>{0, 11, 21, 46}));
    EXPECT_EQ(starts(rich->Hits()), (std::vector<qsizetype>{28, 38, 43}));
    EXPECT_EQ(viewer.ui.PCPLotBar1->Positions(), (std::vector<std::int64_t>{28, 38, 43}));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("cat (2)"), QStringLiteral("caf\u00E9 (1)")}));

    // Saved with the words' summary before the text, then loaded back as a text.
    viewer.confirm_RTF_save = false;
    const QString folder = dir.filePath(QStringLiteral("out/rtf"));
    ASSERT_TRUE(viewer.HighlightAndSaveToRTF(folder, QStringLiteral("Title")));
    const QString rtf = folder + QStringLiteral("/doc.rtf");
    ASSERT_TRUE(QFile::exists(rtf));
    ASSERT_TRUE(viewer.OpenAndShowAText(rtf, QString(), QString(), nullptr));
    EXPECT_EQ(rich->SourceText(), QStringLiteral("Title\n<cat (2),caf\u00E9 (1)>\n") + trimmed);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("doc.rtf"));

    // An over-long line is shown broken, at blanks where it has them.
    QByteArray longLine(3 * dossierkit::TSourceTextRichEdit::kLongLineLimit, 'x');
    for (qsizetype i = 100; i < longLine.size() / 2; i += 100)
        longLine[i] = ' ';
    ASSERT_TRUE(viewer.OpenAndShowAText(write(QStringLiteral("long.txt"), longLine), QString(),
                                        QString(), nullptr));
    const QStringList shown = rich->SourceText().split(u'\n');
    EXPECT_GE(shown.size(), 4);
    for (const QString &line : shown)
        EXPECT_LE(line.size(), dossierkit::TSourceTextRichEdit::kLongLineLimit);
    EXPECT_EQ(shown.join(QString()).size() + shown.size() - 1, longLine.size() + 1);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

TEST_F(HighlighterFormTest, StopEndsHighlightingFromTheProgress)
{
    // Large enough for the search to ask several times whether to go on.
    QByteArray big;
    for (int i = 0; i < 60000; ++i)
        big += "alpha beta gamma\n";
    QByteArray words;
    for (int i = 0; i < 50; ++i)
        words += "w" + QByteArray::number(i) + "\n";
    load(write(QStringLiteral("big.txt"), big), write(QStringLiteral("w.txt"), words));
    ASSERT_TRUE(form->FormOneTextFileShower);
    auto *rich = form->FormOneTextFileShower->ui.SourceTextRich;
    int calls = 0;
    const QString other = write(QStringLiteral("other.txt"), "other\n");
    EXPECT_FALSE(rich->HighlightAll([&](int) {
        if (++calls == 3) {
            // No load while the pass runs over the text: the text stays.
            EXPECT_FALSE(form->FormOneTextFileShower->OpenAndShowAText(other, QString(), QString(),
                                                                       nullptr));
            EXPECT_EQ(rich->SourceText().size(), big.size());
            // Nor a new highlight from the pop-up menu: the running pass keeps its word list.
            const int wordsBefore = rich->Words().Count();
            form->FormOneTextFileShower->HighlightAll1Click();
            form->FormOneTextFileShower->HighlightSelected1Click();
            EXPECT_EQ(rich->Words().Count(), wordsBefore);
            form->FormOneTextFileShower->PanelClick(8);
        }
        return true;
    }));
    EXPECT_LT(calls, 10);
    // The main form's Stop panel (the panic state) stops it too.
    calls = 0;
    EXPECT_FALSE(rich->HighlightAll([&](int) {
        if (++calls == 2)
            ++global_panic_state;
        return true;
    }));
    EXPECT_LT(calls, 5);
    EXPECT_TRUE(rich->HighlightAll());
}

TEST_F(HighlighterFormTest, StopDuringALoadLeavesTheViewEmpty)
{
    // Several megabytes: the document goes in by many pieces, each followed by a progress step.
    QByteArray big;
    for (int i = 0; i < 150000; ++i)
        big += "line " + QByteArray::number(i) + " alpha beta gamma\n";
    const QString bigText = write(QStringLiteral("big.txt"), big);
    const QString small = write(QStringLiteral("small.txt"), "alpha beta\n");
    const QString words = write(QStringLiteral("w.txt"), "alpha\n");
    // Stopped after reading (the text not yet in the view) and while the text goes in, by the
    // viewer's Stop panel or the main form's (the panic state).
    const struct
    {
        int stopAt;
        bool mainStop;
    } stops[] = {{1, false}, {50, false}, {60, true}};
    for (const auto [stopAt, mainStop] : stops) {
        SCOPED_TRACE(stopAt);
        load(small, words);
        ASSERT_TRUE(form->FormOneTextFileShower);
        TFormOneTextFileShower &viewer = *form->FormOneTextFileShower;
        auto *rich = viewer.ui.SourceTextRich;
        ASSERT_EQ(rows(), QStringList{QStringLiteral("alpha (1)")});
        QList<int> seen;
        int afterClick = -1;
        Global_YieldProcessProc = [&] {
            if (afterClick >= 0) {
                ++afterClick;
                return;
            }
            const int percent = viewer.ui.AdvOfficeStatusBar1->panelProgress(lx::spOverallBar);
            if (percent > 0 && (seen.isEmpty() || seen.last() != percent))
                seen.append(percent);
            if (percent >= stopAt) {
                // The Stop panel is live while loading; no pass over the text and no second
                // load start meanwhile.
                EXPECT_TRUE(viewer.ui.AdvOfficeStatusBar1->stopEnabled(8));
                EXPECT_FALSE(rich->HighlightAll());
                EXPECT_FALSE(viewer.OpenAndShowAText(small, QString(), QString(), nullptr));
                afterClick = 0;
                if (mainStop)
                    ++global_panic_state;
                else
                    viewer.PanelClick(8);
            }
        };
        EXPECT_FALSE(viewer.OpenAndShowAText(bigText, QString(), QString(), nullptr));
        Global_YieldProcessProc = nullptr;
        ASSERT_GE(afterClick, 0);
        // Ended at the next check; nothing of either text is shown.
        EXPECT_LE(afterClick, 2);
        EXPECT_TRUE(rich->SourceText().isEmpty());
        EXPECT_TRUE(rich->document()->isEmpty());
        EXPECT_TRUE(rich->Hits().isEmpty());
        EXPECT_EQ(rows(), QStringList());
        EXPECT_TRUE(viewer.windowTitle().isEmpty());
        EXPECT_FALSE(viewer.ui.PCPLotBar1->isVisibleTo(&viewer));
        EXPECT_EQ(viewer.ui.AdvOfficeStatusBar1->panelProgress(lx::spOverallBar), 0);
        EXPECT_FALSE(viewer.ui.AdvOfficeStatusBar1->stopEnabled(8));
        if (stopAt > 1) {
            // Progress moved step by step before the click.
            EXPECT_GE(seen.size(), 4);
            EXPECT_TRUE(std::is_sorted(seen.cbegin(), seen.cend()));
        }
    }
    // Not stopped, the same text is shown whole, line for line.
    TFormOneTextFileShower &viewer = *form->FormOneTextFileShower;
    ASSERT_TRUE(viewer.OpenAndShowAText(bigText, QString(), QString(), nullptr));
    EXPECT_EQ(viewer.ui.SourceTextRich->SourceText().size(), big.size());
    EXPECT_EQ(viewer.ui.SourceTextRich->document()->blockCount(), 150001);
    EXPECT_EQ(viewer.ui.SourceTextRich->document()->findBlockByNumber(149999).text(),
              QStringLiteral("line 149999 alpha beta gamma"));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("big.txt"));
}

} // namespace

// The file-or-folder edit: its dialog filter from the suite's "description|patterns|" form, and
// the browse dialog of each kind.

#include "platform/widgets/choosers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <gtest/gtest.h>

namespace {

using lx::TFileOrFolderEdit;

TEST(TFileOrFolderEdit, TurnsTheSuitesFilterIntoDialogFilters)
{
    EXPECT_EQ(TFileOrFolderEdit::DialogFilter(
                  QStringLiteral("Vocabler files (*.lst)|*.lst|Text files (*.txt)|*.txt|"
                                 "All files (*.*)|*.*|")),
              QStringLiteral("Vocabler files (*.lst);;Text files (*.txt);;All files (*)"));
    EXPECT_EQ(TFileOrFolderEdit::DialogFilter(QStringLiteral("Texts|*.txt;*.text")),
              QStringLiteral("Texts (*.txt *.text)"));
    EXPECT_EQ(TFileOrFolderEdit::DialogFilter(QString()), QString());
    // Only the description's last brackets are its own patterns; blanks around a pattern go.
    EXPECT_EQ(
        TFileOrFolderEdit::DialogFilter(QStringLiteral("Web (old) files (*.htm)|*.htm; *.html|")),
        QStringLiteral("Web (old) files (*.htm *.html)"));
    // An entry without a description or without patterns is left out.
    EXPECT_EQ(TFileOrFolderEdit::DialogFilter(QStringLiteral("|*.txt|Empty||Texts|*.txt|")),
              QStringLiteral("Texts (*.txt)"));
}

// Answers the next modal file dialog with act (which accepts or rejects it).
class DialogAnswer
{
public:
    explicit DialogAnswer(std::function<void(QFileDialog &)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || m_answered)
                return;
            m_answered = true;
            m_act(*dialog);
        });
        m_timer.start();
    }

private:
    std::function<void(QFileDialog &)> m_act;
    QTimer m_timer;
    bool m_answered = false;
};

struct BrowseRow
{
    const char *name;
    TFileOrFolderEdit::Kind kind;
    const char *chosen; // in the test folder; nullptr: the dialog is cancelled
    QFileDialog::FileMode mode;
    QFileDialog::AcceptMode accept;
    const char *text; // the edit's text afterwards, in the test folder
};

const BrowseRow kBrowseRows[] = {
    {"folder", TFileOrFolderEdit::Kind::Folder, "sub", QFileDialog::Directory,
     QFileDialog::AcceptOpen, "sub"},
    {"open_file", TFileOrFolderEdit::Kind::OpenFile, "a.txt", QFileDialog::ExistingFile,
     QFileDialog::AcceptOpen, "a.txt"},
    {"file_or_folder", TFileOrFolderEdit::Kind::FileOrFolder, "a.txt", QFileDialog::ExistingFile,
     QFileDialog::AcceptOpen, "a.txt"},
    {"save_adds_the_extension", TFileOrFolderEdit::Kind::SaveFile, "new", QFileDialog::AnyFile,
     QFileDialog::AcceptSave, "new.txt"},
    {"cancelled", TFileOrFolderEdit::Kind::OpenFile, nullptr, QFileDialog::ExistingFile,
     QFileDialog::AcceptOpen, "start.txt"},
};

class Browsing : public ::testing::TestWithParam<BrowseRow>
{
};

// The dialog starts in the folder of the edit's file, on the filter asked for; a choice
// replaces the text and is signalled, a cancelled dialog changes nothing.
TEST_P(Browsing, OpensTheKindsDialogAndTakesTheChoice)
{
    const BrowseRow &row = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QFile file(dir.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    TFileOrFolderEdit edit;
    edit.setKind(row.kind);
    edit.setFilter(QStringLiteral("Texts|*.txt|All files (*.*)|*.*|"));
    edit.setFilterIndex(2);
    edit.setDefaultExt(QStringLiteral(".txt"));
    edit.setProperty(kOpenAndSaveDialogOptionProperty, 1);
    const QString start = dir.filePath(QStringLiteral("start.txt"));
    edit.setText(start);
    QSignalSpy chosen(&edit, &TFileOrFolderEdit::chosen);

    QString startedIn;
    QFileDialog::FileMode mode{};
    QFileDialog::AcceptMode accept{};
    QString selectedFilter;
    DialogAnswer answer([&](QFileDialog &d) {
        startedIn = d.directory().absolutePath();
        mode = d.fileMode();
        accept = d.acceptMode();
        selectedFilter = d.selectedNameFilter();
        if (!row.chosen) {
            d.reject();
            return;
        }
        d.selectFile(dir.filePath(QString::fromLatin1(row.chosen)));
        QMetaObject::invokeMethod(&d, "accept");
    });
    EXPECT_EQ(edit.browse(), row.chosen != nullptr);

    EXPECT_EQ(startedIn, QDir(dir.path()).absolutePath());
    EXPECT_EQ(mode, row.mode);
    EXPECT_EQ(accept, row.accept);
    if (row.kind != TFileOrFolderEdit::Kind::Folder) {
        EXPECT_EQ(selectedFilter, QStringLiteral("All files (*)"));
    }
    const QString expected = dir.filePath(QString::fromLatin1(row.text));
    EXPECT_EQ(QFileInfo(edit.text()).absoluteFilePath(), QFileInfo(expected).absoluteFilePath());
    ASSERT_EQ(chosen.size(), row.chosen ? 1 : 0);
    if (row.chosen) {
        EXPECT_EQ(chosen.first().first().toString(), edit.text());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Browsing, ::testing::ValuesIn(kBrowseRows),
                         [](const auto &r) { return std::string(r.param.name); });

// A file-or-folder edit's button offers both in a menu; the other kinds' button browses.
TEST(TFileOrFolderEdit, FileOrFolderButtonCarriesAMenu)
{
    TFileOrFolderEdit edit;
    EXPECT_EQ(edit.browseButton()->menu(), nullptr);
    edit.setKind(TFileOrFolderEdit::Kind::FileOrFolder);
    const QMenu *menu = edit.browseButton()->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->findChild<QAction *>(QStringLiteral("chooseFile")), nullptr);
    EXPECT_NE(menu->findChild<QAction *>(QStringLiteral("chooseFolder")), nullptr);
    edit.setKind(TFileOrFolderEdit::Kind::SaveFile);
    EXPECT_EQ(edit.browseButton()->menu(), nullptr);
}

} // namespace

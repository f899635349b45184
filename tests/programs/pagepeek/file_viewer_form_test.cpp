#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/system/tools.h"
#include "platform/system/units.h"
#include "platform/widgets/choosers.h"
#include "programs/pagepeek/file_viewerU.h"
#include "programs/pagepeek/parameter_handling.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"
#include "tests/support/timing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pagepeek form without a controller, with recorded message boxes.
class FileViewerFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lx::ResetUnitsForTests();
        lx::InitialiseFrameworkUnits(lxtool::pagepeek);
        m_dataModule = std::make_unique<TDataModuleLantrovex>();
        global_panic_state = 0;
        SetProgramParameters({});
        ResetConsumedParameters();
        makeForm();
    }

    void TearDown() override
    {
        form.reset();
        m_dataModule.reset();
        lx::FinaliseUnits();
        lx::ResetUnitsForTests();
        lx::ResetClosingFlagForTests();
        Global_YieldProcessProc = nullptr;
        global_panic_state = 0;
        SetProgramParameters({});
        ResetConsumedParameters();
    }

    void makeForm()
    {
        form = std::make_unique<TFormUtilitiesFileViewer>();
        form->create();
        form->show();
        QCoreApplication::processEvents();
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = home.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    void load(const QString &path)
    {
        form->ui.AdvFileNameEdit1->setText(path);
        form->ButtonLoadClick();
    }

    void search(const QString &text)
    {
        form->ui.ElEdit1->setText(text);
        form->ElPopupButtonSearchClick();
    }

    QStringList boxTexts()
    {
        QStringList texts;
        for (const lx::BoxRequest &b : dialogs->boxes)
            texts.append(b.text);
        return texts;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    std::unique_ptr<TDataModuleLantrovex> m_dataModule;
    std::unique_ptr<TFormUtilitiesFileViewer> form;
};

TEST_F(FileViewerFormTest, StartsEmptyAndASearchBeforeLoadingFindsNothing)
{
    EXPECT_EQ(form->buffer_size, 1);
    EXPECT_EQ(form->delicacy, TDelicacy::as_bytes);
    EXPECT_TRUE(form->ui.RadioButtonBytes->isChecked());
    EXPECT_EQ(form->ui.ListBoxLeft->rowCount(), 0);
    EXPECT_EQ(form->ui.ElSpinEditHexColumns->value(), 16);
    search(QStringLiteral("abc"));
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].text, lx::FormatRes(u"_LXXNotFound", {QStringLiteral("abc")}));
}

TEST_F(FileViewerFormTest, Utf16FileSwitchesToTwoBytesEvenAfterNo)
{
    const QString path =
        writeFile(QStringLiteral("u16.txt"), QByteArray("\xFF\xFE", 2) + QByteArray("h\0i\0", 4));
    dialogs->answers = {lx::mrNo};
    load(path);
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].icon, lx::BoxIcon::Question);
    EXPECT_EQ(form->delicacy, TDelicacy::as_words);
    EXPECT_TRUE(form->ui.RadioButtonBytes->isChecked());
    EXPECT_EQ(form->text_size, 6);
    EXPECT_EQ(form->buffer_size, 6 + 16);
    EXPECT_EQ(form->ui.ListBoxLeft->rowCount(), (6 + 16) / 16 + 1);
    EXPECT_EQ(form->ui.TextStringGridVirtual1->rowText(0), QStringLiteral("hi"));
    // Drawing the rows (both modes) goes through every cell.
    EXPECT_FALSE(form->ui.ListBoxLeft->grab().isNull());

    dialogs->answers = {lx::mrYes};
    load(path);
    EXPECT_TRUE(form->ui.RadioButtonWords->isChecked());
    EXPECT_EQ(form->delicacy, TDelicacy::as_words);
}

// An 8-bit text is read in the code page of the text settings' language; without a single-byte
// page there, in the system's.
TEST_F(FileViewerFormTest, EightBitTextsReadInTheLanguagesCodePage)
{
    const QString path = writeFile(QStringLiteral("ru.txt"), QByteArray("\xCC\xE8\xF0", 3));
    struct Case
    {
        std::uint16_t page;
        QString shown;
    };
    for (const Case &c : {Case{1251, QStringLiteral("Мир")}, Case{1253, QStringLiteral("Μθπ")},
                          Case{932, QStringLiteral("Ìèð")}, Case{0, QStringLiteral("Ìèð")}}) {
        TTextsett_rec32 settings{};
        GetTextSettings(&settings);
        settings.lang.code_page = c.page;
        SetTextSettings(settings);
        load(path);
        EXPECT_EQ(form->ui.TextStringGridVirtual1->rowText(0), c.shown) << c.page;
    }
}

TEST_F(FileViewerFormTest, SearchNextAndHome)
{
    const QString path = writeFile(QStringLiteral("cats.txt"),
                                   QByteArray("cat ") + QByteArray(40, '.') + QByteArray("cat"));
    load(path);
    search(QStringLiteral("cat"));
    EXPECT_EQ(form->ui.ListBoxLeft->currentRow(), 0);
    EXPECT_EQ(form->last_found_pos, 1);
    search(QStringLiteral("cat"));
    EXPECT_EQ(form->ui.ListBoxLeft->currentRow(), 44 / 16);
    EXPECT_EQ(form->last_found_pos, 45);
    // Home in the dump restarts from the top.
    form->ui.ListBoxLeft->setFocus();
    QTest::keyClick(form->ui.ListBoxLeft, Qt::Key_Home);
    EXPECT_EQ(form->last_found_pos, 0);
    search(QStringLiteral("cat"));
    EXPECT_EQ(form->ui.ListBoxLeft->currentRow(), 0);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
    // <Tab> in the search text is a tab.
    search(QStringLiteral("t<Tab>"));
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(form->last_search, QStringLiteral("t\t"));
}

TEST_F(FileViewerFormTest, ScanReportsControlsHolesAndNone)
{
    load(writeFile(QStringLiteral("ctl.txt"), QByteArray("ab\x01\x01\x07x\0tail.", 12)));
    search(QString());
    ASSERT_EQ(dialogs->boxes.size(), 2);
    EXPECT_EQ(dialogs->boxes[0].text, lx::FormatRes(u"_LXNAnomalousCharacters", {3}) +
                                          QStringLiteral(" :") + lx::Res(u"_LXCharacter") +
                                          QStringLiteral(" (1): 2,") + lx::Res(u"_LXCharacter") +
                                          QStringLiteral(" (7): 1"));
    EXPECT_EQ(dialogs->boxes[1].caption, lx::Res(u"_LXFileHasaHole"));
    EXPECT_TRUE(dialogs->boxes[1].text.contains(QStringLiteral("58%")))
        << dialogs->boxes[1].text.toStdString();
    EXPECT_TRUE(form->has_zeroes);

    dialogs->boxes.clear();
    load(writeFile(QStringLiteral("clean.txt"), QByteArray("a\tb\r\nc\x1A")));
    search(QString());
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes[0].text.startsWith(lx::Res(u"_LXNoAnomalies")));
    EXPECT_EQ(dialogs->boxes[0].helpContext, 5010);
}

TEST_F(FileViewerFormTest, StopAnswersWithinATenthOfASecond)
{
    const QString path = home.file(QStringLiteral("big.bin"));
    const int fd = ::open(path.toLocal8Bit().constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(64) << 30), 0);
    ::close(fd);
    load(path);
    ASSERT_TRUE(form->file.isOpen());
    Global_YieldProcessProc = [] { QCoreApplication::processEvents(); };
    QElapsedTimer clock;
    qint64 stoppedAt = -1;
    QTimer::singleShot(50, form.get(), [&] {
        stoppedAt = clock.elapsed();
        form->ButtonStopClick();
    });
    clock.start();
    search(QString());
    const qint64 endedAt = clock.elapsed();
    ASSERT_GE(stoppedAt, 0);
    EXPECT_LT(endedAt - stoppedAt, 100);
    EXPECT_FALSE(form->ui.ButtonStop->isEnabled());
}

// Closing the window during a scan stops the scan; the window closes once the scan has
// returned, without its outcome.
TEST_F(FileViewerFormTest, CloseDuringAScanWaitsForIt)
{
    const QString path = home.file(QStringLiteral("big.bin"));
    const int fd = ::open(path.toLocal8Bit().constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(64) << 30), 0);
    ::close(fd);
    load(path);
    int closes = 0;
    Global_YieldProcessProc = [&] {
        if (form->Running() && closes == 0) {
            ++closes;
            EXPECT_FALSE(form->close());
        }
    };
    search(QString());
    Global_YieldProcessProc = nullptr;
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(dialogs->boxes.isEmpty());
    EXPECT_TRUE(form->isVisible()); // not closed under the returning scan
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FileViewerFormTest, BadFilesGetTheirMessages)
{
    load(home.file(QStringLiteral("missing.txt")));
    load(writeFile(QStringLiteral("empty.txt"), QByteArray()));
    load(home.path());
    const QString fifo = home.file(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    load(fifo);
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[3], lx::FormatRes(u"_LXFailedToReadX", {fifo}));
    EXPECT_EQ(texts[0],
              lx::FormatRes(u"_LXCouldnTFindFileS", {home.file(QStringLiteral("missing.txt"))}));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("empty"))) << texts[1].toStdString();
    EXPECT_EQ(texts[2], lx::FormatRes(u"_LXFailedToReadX", {home.path()}));
    EXPECT_EQ(form->ui.ListBoxLeft->rowCount(), 0);
}

TEST_F(FileViewerFormTest, ColumnsStayEvenByTheArrowsAndTypedOddValuesStay)
{
    QSpinBox *spin = form->ui.ElSpinEditHexColumns;
    spin->setValue(15);
    EXPECT_EQ(form->hex_columns, 15);
    spin->stepBy(1);
    EXPECT_EQ(spin->value(), 16);
    spin->stepBy(-1);
    EXPECT_EQ(spin->value(), 14);
    spin->setValue(13);
    spin->stepBy(-1);
    EXPECT_EQ(spin->value(), 12);
}

// With 15 or 16 columns in the byte mode a row of the dump is wider than a narrow pane: a
// horizontal scroll bar reaches the end of its characters.
TEST_F(FileViewerFormTest, ADumpRowWiderThanItsPaneScrollsToItsEnd)
{
    load(writeFile(QStringLiteral("wide.txt"), QByteArray(100, 'M')));
    form->ui.PanelSplitter->setSizes({250, 500});
    QCoreApplication::processEvents();
    TDumpListView *dump = form->ui.ListBoxLeft;
    const QPalette &pal = dump->palette();
    for (int columns : {15, 16}) {
        form->ui.ElSpinEditHexColumns->setValue(columns);
        QCoreApplication::processEvents();
        // Row 0 drawn whole: how far it reaches, past the list's own background.
        QImage whole(4000, dump->rowHeight(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&whole);
            form->ListBoxLeftDrawItem(p, 0, whole.rect(), false, false);
        }
        const QRgb base = pal.color(QPalette::Base).rgb();
        const int y = whole.height() / 2;
        int reach = 0;
        for (int x = 0; x < whole.width(); ++x) {
            for (int row = 0; row < whole.height(); ++row) {
                if (whole.pixel(x, row) != base)
                    reach = x + 1;
            }
        }
        const int shown = dump->viewport()->width();
        ASSERT_GT(reach, shown) << columns; // the row is wider than the pane
        QScrollBar *bar = dump->horizontalScrollBar();
        EXPECT_GE(bar->maximum() + shown, reach) << columns;
        EXPECT_TRUE(bar->isVisible()) << columns;

        // Scrolled to its end, the row shows its last pixels inside the pane.
        bar->setValue(bar->maximum());
        const QImage seen = dump->viewport()->grab().toImage();
        const int at = reach - 1 - bar->maximum();
        ASSERT_GE(at, 0);
        ASSERT_LT(at, seen.width());
        EXPECT_EQ(seen.pixel(at, y), whole.pixel(reach - 1, y)) << columns;
        bar->setValue(0);
    }
}

// The window fits its screen, also with a width kept from a wider screen, so the top panel's
// right-hand controls (the byte-mode choice) are on it, and both panes show.
TEST_F(FileViewerFormTest, TheWindowFitsItsScreen)
{
    const auto expectOnScreen = [this] {
        const QRect area = form->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(form->frameGeometry()))
            << form->frameGeometry().width() << " wide on " << area.width();
        QWidget *choice = form->ui.ElRadioGroup1;
        EXPECT_TRUE(area.contains(QRect(choice->mapToGlobal(QPoint(0, 0)), choice->size())));
        EXPECT_GT(form->ui.PanelLeft->width(), 0);
        EXPECT_GT(form->ui.TextStringGridVirtual1->width(), 0);
    };
    expectOnScreen();

    const QString ini = form->TheIniName();
    form.reset();
    {
        QSettings kept(ini, QSettings::IniFormat);
        kept.beginGroup(QStringLiteral("FormUtilitiesFileViewer"));
        kept.setValue(QStringLiteral("ElSpinEditDummyTotalWidth"), 9000);
        kept.setValue(QStringLiteral("ElSpinEditDummyLeftPane"), 6000);
    }
    makeForm();
    expectOnScreen();
}

TEST_F(FileViewerFormTest, SynchMapsByteOffsetsBothWays)
{
    load(writeFile(QStringLiteral("long.txt"), QByteArray(4000, 'x')));
    form->ui.ListBoxLeft->setCurrentRow(100);
    form->ListBoxLeftClick();
    form->AdvGlowButtonSynchClick();
    EXPECT_EQ(form->ui.TextStringGridVirtual1->highlightOffset(), 1600);
    form->TextStringGridVirtual1Click();
    form->ui.ListBoxLeft->setCurrentRow(-1);
    form->AdvGlowButtonSynchClick();
    EXPECT_EQ(form->ui.ListBoxLeft->currentRow(), 100);
    EXPECT_EQ(form->ui.ListBoxLeft->topRow(), 90);
}

// A file confirmed in the browse dialog is loaded, also when it is the name the box held; a
// cancelled dialog loads nothing.
TEST_F(FileViewerFormTest, AFileConfirmedInTheDialogIsLoaded)
{
    const QString a = writeFile(QStringLiteral("a.txt"), QByteArray("aaa"));
    form->ui.AdvFileNameEdit1->setText(a);
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        bool answered = false;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || answered)
                return;
            answered = true;
            if (!confirm) {
                dialog->reject();
                return;
            }
            dialog->selectFile(a);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        answer.start();
        form->ui.AdvFileNameEdit1->browseButton()->click();
        EXPECT_TRUE(answered);
        EXPECT_EQ(form->text_size, confirm ? 3 : 0);
    }
}

TEST_F(FileViewerFormTest, DropLoadsTheFirstLocalFileOnly)
{
    const QString a = writeFile(QStringLiteral("a.txt"), QByteArray("aaa"));
    const QString b = writeFile(QStringLiteral("b.txt"), QByteArray("bbbb"));
    EXPECT_FALSE(form->DropFiles({QUrl(QStringLiteral("http://example.org/a.txt"))}));
    EXPECT_TRUE(
        form->DropFiles({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(b)}));
    EXPECT_EQ(form->ui.AdvFileNameEdit1->text(), a);
    EXPECT_EQ(form->text_size, 3);
    // A long path is taken whole.
    QString deep = home.path();
    for (int i = 0; i < 30; ++i)
        deep += QStringLiteral("/folder-with-a-long-name");
    ASSERT_TRUE(QDir().mkpath(deep));
    QFile f(deep + QStringLiteral("/c.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("cc");
    f.close();
    EXPECT_TRUE(form->DropFiles({QUrl::fromLocalFile(f.fileName())}));
    EXPECT_EQ(form->text_size, 2);
}

TEST_F(FileViewerFormTest, ColoursAreEditedSavedAtExitAndReadBack)
{
    QListView *list = form->ui.ListBoxCharacterColours;
    const QString colourFile = form->ColourFileName();
    EXPECT_TRUE(colourFile.endsWith(QStringLiteral("/pagepeek.colours")));
    // Choosing a colour with no unit selected asks for one.
    form->ColorGrid1Click();
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_FALSE(form->colours_altered);

    list->setCurrentIndex(list->model()->index(0x41, 0));
    EXPECT_TRUE(form->colours_altered);
    EXPECT_EQ(form->ui.LabelSelectedCharacter->text(), QStringLiteral("LATIN CAPITAL LETTER A"));
    QComboBox *fore = form->ui.LMDColorListBoxFore;
    fore->setCurrentIndex(fore->findText(QStringLiteral("Red")));
    form->ColorGrid1Click();
    EXPECT_EQ(form->colours.character_colours[0x41], 0x0000FFu);
    list->setCurrentIndex(list->model()->index(0xFFFF, 0));
    form->ui.LMDColorListBoxBack->setCurrentIndex(
        form->ui.LMDColorListBoxBack->findText(QStringLiteral("Aqua")));
    form->ButtonFromHereDownClick();
    EXPECT_EQ(form->colours.background_colours[0xFFFF], 0xFFFF00u);
    EXPECT_EQ(form->colours.background_colours[0xFFFE], 0xFFFFFFu);

    form.reset();
    QFile saved(colourFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    ASSERT_EQ(bytes.size(), 524288);
    EXPECT_EQ(bytes.mid(0x41 * 4, 4), QByteArray("\xFF\0\0\0", 4));
    makeForm();
    EXPECT_EQ(form->colours.character_colours[0x41], 0x0000FFu);
    EXPECT_EQ(form->colours.background_colours[0xFFFF], 0xFFFF00u);
    EXPECT_FALSE(form->colours_altered);
}

TEST_F(FileViewerFormTest, AColourFileThatCannotBeWrittenIsReportedAndTheFormCloses)
{
    form->colours_altered = true;
    const QString colourFile = form->ColourFileName();
    ASSERT_TRUE(QDir().mkpath(colourFile)); // a folder where the file should go
    form.reset();
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].text, lx::FormatRes(u"_LXFailedToSaveX", {colourFile}));
}

TEST_F(FileViewerFormTest, CommandLineFileNameIsLoadedOnceTheProgramRuns)
{
    form.reset();
    const QString a = writeFile(QStringLiteral("a.txt"), QByteArray("hello"));
    const QString log = home.file(QStringLiteral("x.txt"));
    SetProgramParameters({QStringLiteral("/log"), log, a});
    makeForm();
    EXPECT_EQ(form->ui.AdvFileNameEdit1->text(), a);
    QTest::qWait(20);
    EXPECT_EQ(form->loaded_name, a);
    EXPECT_EQ(form->text_size, 5);
    EXPECT_TRUE(QFile::exists(log));
}

TEST_F(FileViewerFormTest, HiddenLayoutAndModeAreKeptFromRunToRun)
{
    const QString path = writeFile(QStringLiteral("u16.txt"), QByteArray("\xFF\xFEh\0", 4));
    dialogs->answers = {lx::mrYes};
    load(path);
    form->ui.ElSpinEditHexColumns->setValue(8);
    form.reset();
    makeForm();
    EXPECT_TRUE(form->ui.RadioButtonWords->isChecked());
    EXPECT_EQ(form->delicacy, TDelicacy::as_words);
    EXPECT_EQ(form->ui.ElSpinEditHexColumns->value(), 8);
}

} // namespace

namespace {

TEST_F(FileViewerFormTest, ThreeGiBSparseFileOpensScrollsToItsLastRowAndShowsAPageQuickly)
{
    const QString path = home.file(QStringLiteral("sparse.bin"));
    const std::int64_t size = std::int64_t(3) << 30;
    const int fd = ::open(path.toLocal8Bit().constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "LAST", 4, off_t(size - 4)), 4);
    ::close(fd);
    load(path);
    EXPECT_EQ(form->text_size, size);
    TDumpListView *dump = form->ui.ListBoxLeft;
    EXPECT_EQ(dump->rowCount(), (size + 16) / 16 + 1);
    dump->setFocus();
    QTest::keyClick(dump, Qt::Key_End);
    EXPECT_EQ(dump->currentRow(), dump->rowCount() - 1);
    EXPECT_EQ(dump->topRow(), dump->rowCount() - dump->visibleRows());
    // The last page holds the last bytes.
    std::uint8_t tail[4];
    form->file.read(size - 4, tail, 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(tail), 4), QByteArray("LAST"));
    // The page at 150 MB is drawn in the window within 50 ms of processor time (the sanitizers'
    // build is given four times as long); processor time does not grow when other processes
    // load the machine.
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 kLimit = 200;
#else
    constexpr qint64 kLimit = 50;
#endif
    const long long start = lxtest::ThreadCpuMs();
    dump->setTopRow(150'000'000 / 16);
    const QPixmap shown = dump->grab();
    EXPECT_LT(lxtest::ThreadCpuMs() - start, kLimit);
    EXPECT_FALSE(shown.isNull());
}

TEST_F(FileViewerFormTest, ClosingLineIsWrittenOnce)
{
    const QString log = home.file(QStringLiteral("closing.log"));
    SetLogFilename(log);
    global_keeping_log = true;
    form.reset();
    global_keeping_log = false;
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString closing = lx::FormatRes(u"_LXClosingATool", {Tool_Name(lxtool::pagepeek)});
    EXPECT_EQ(QString::fromUtf8(f.readAll()).count(closing), 1);
}

} // namespace

namespace {

TEST_F(FileViewerFormTest, ANameThatIsNotUtf8OpensFromTheCommandLine)
{
    form.reset();
    const QByteArray native = QFile::encodeName(home.path()) + "/caf\xE9.txt";
    const int fd = ::open(native.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abcd", 4), 4);
    ::close(fd);
    const QString name = lx::files::NameFromNative(native);
    SetProgramParameters({name});
    makeForm();
    QTest::qWait(20);
    EXPECT_EQ(form->loaded_name, name);
    EXPECT_EQ(form->text_size, 4);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

} // namespace

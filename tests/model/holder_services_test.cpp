#include "model/model_hooks.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "tests/model/test_lists.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QFile>
#include <QTime>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <zip.h>

using lxtest::TestHolder;

namespace {

class HolderServices : public ::testing::Test
{
protected:
    void TearDown() override { lx::modelHooks() = lx::ModelHooks{}; }
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

TEST_F(HolderServices, ConstructionTakesSettingsAndResetsThePanicState)
{
    global_panic_state = 2;
    Global_Busy_Dont_Show_Data = true;
    TTextsett_rec32 settings{};
    settings.lang.lcid = 1031;
    {
        TestHolder h(settings);
        EXPECT_EQ(global_panic_state, 0);
        EXPECT_FALSE(Global_Busy_Dont_Show_Data);
        EXPECT_EQ(h.GetLCID(), 1031);
        // A limit of 0 is held as no limit.
        EXPECT_EQ(h.TextSettings().max_texts, 2147483647);
        EXPECT_EQ(h.LantrovexHolderVersionNumber(), 0);
        h.SetLantrovexHolderVersionNumber(19);
        h.SetLantrovexHolderVersionNumber(5); // only grows
        EXPECT_EQ(h.LantrovexHolderVersionNumber(), 19);
        h.SetLXBaseListsLCIDToTextSettingsLCID();
        EXPECT_EQ(h.main.GetLCID(), 1031);
        EXPECT_EQ(h.further.GetLCID(), 1031);
    }
    EXPECT_TRUE(Global_Busy_Dont_Show_Data);
    Global_Busy_Dont_Show_Data = false;
}

TEST_F(HolderServices, MenuTagsOutsideTheMenuAreNeverPassedOn)
{
    TestHolder h;
    for (int tag : {-1, 225, 1000})
        h.TryToSetAMenuItemChecked(tag, true);
    EXPECT_FALSE(GetMenuItemChecked(225));
    h.TryToSetAMenuItemChecked(224, true);
    EXPECT_TRUE(GetMenuItemChecked(224));
    h.TryToSetAMenuItemChecked(224, false);

    TTextsett_rec32 settings{};
    settings.vocabler_tag_treatment = 2;
    h.SetTextSettings(settings);
    QList<bool> redone;
    lx::modelHooks().redoMenuItemsCheckStates = [&](bool b) { redone.append(b); };
    h.CheckMenuItemsAfterLoadFromFile();
    EXPECT_FALSE(GetMenuItemChecked(219));
    EXPECT_FALSE(GetMenuItemChecked(220));
    EXPECT_TRUE(GetMenuItemChecked(221));
    EXPECT_FALSE(GetMenuItemChecked(223));
    EXPECT_EQ(redone, QList<bool>{false});
}

TEST_F(HolderServices, ModifiedListKindsAndClearing)
{
    TestHolder h;
    EXPECT_FALSE(h.DoesListModifiedMatter(0));
    // Settings say to prompt after sorting (the default): a re-sort alone matters.
    EXPECT_EQ(h.DoesListModifiedMatter(lxmod::bit(lxmod::Resorted)), !GetNoPromptAfterSort());
    EXPECT_TRUE(h.DoesListModifiedMatter(lxmod::bit(lxmod::Resorted) | lxmod::bit(lxmod::Edited)));

    h.further.AddModification(lxmod::Edited);
    TLantrovexList_set kinds = h.ModifiedListKinds();
    EXPECT_TRUE(kinds.test(h.further.ListType()));
    EXPECT_FALSE(kinds.test(h.main.ListType()));
    h.further.ChangeListType(50); // kinds of 48 or more are left out
    EXPECT_TRUE(h.ModifiedListKinds().none());

    h.OpenedFilename = home.file(QStringLiteral("open.lst"));
    h.ClearListsModified(true);
    EXPECT_EQ(h.further.Modifications(), 0);
    EXPECT_EQ(GetLastMainToolFileName(current_tool_var), h.OpenedFilename);
}

struct SizeRow
{
    const char *name;
    std::int32_t dpi, height, width;
    std::int32_t screenMax;
    bool isHeight;
    std::int32_t screenDpi;
    bool valid;
    std::int32_t value;
};

class ClientSize : public ::testing::TestWithParam<SizeRow>
{
};

TEST_P(ClientSize, FromTheSavedHeader)
{
    const SizeRow &r = GetParam();
    TestHolder h;
    TCheckSignature c{};
    c.pixels_per_inch = r.dpi;
    c.height = r.height;
    c.width = r.width;
    h.SetCheck(c);
    const TIntegerAndBooleanRec got =
        h.TryToGetClientHeightOrWidth(r.screenMax, r.isHeight, r.screenDpi);
    EXPECT_EQ(got.valid, r.valid);
    if (r.valid) {
        EXPECT_EQ(got.value, r.value);
    }
}

const SizeRow kSizes[] = {
    {"no_height", -96, 0, 500, 2000, false, 96, false, 0},
    {"no_width", -96, 500, 0, 2000, true, 96, false, 0},
    {"same_dpi", -96, 400, 600, 2000, true, 96, true, 400},
    {"scaled_96_to_144", -96, 400, 600, 2000, false, 144, true, 900},
    {"capped_at_three_quarters", -96, 900, 600, 1001, true, 96, true, 750},
    {"positive_dpi_not_scaled", 96, 400, 600, 2000, true, 192, true, 400},
};

INSTANTIATE_TEST_SUITE_P(HolderServices, ClientSize, ::testing::ValuesIn(kSizes),
                         [](const auto &p) { return std::string(p.param.name); });

QString makeZip(const QString &path, int members)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (int i = 0; i < members; ++i) {
        zip_source_t *src = zip_source_buffer(z, "text", 4, 0);
        zip_file_add(z, QByteArray("t" + QByteArray::number(i)).constData(), src, ZIP_FL_OVERWRITE);
    }
    zip_close(z);
    return path;
}

TEST_F(HolderServices, ZippedEntriesCountOneByOne)
{
    TestHolder h;
    h.TotalFilesToProcess = 3;
    h.CheckAllFnamesForZippedEntries({home.file(QStringLiteral("a.txt")),
                                      home.file(QStringLiteral("b.txt")),
                                      makeZip(home.file(QStringLiteral("five.ZIP")), 5)});
    EXPECT_EQ(h.TotalFilesToProcess, 7);
    // An archive is known by its content, not its name.
    QFile text(home.file(QStringLiteral("notes.zip")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain words, no archive");
    text.close();
    h.CheckAllFnamesForZippedEntries({text.fileName(), home.file(QStringLiteral("missing.zip")),
                                      makeZip(home.file(QStringLiteral("three.txt")), 3)});
    EXPECT_EQ(h.TotalFilesToProcess, 9);
}

TEST_F(HolderServices, MixedFormatsAreWarnedAbout)
{
    TestHolder h;
    h.filechanges.detected_format = 1;
    h.filechanges.working_format = 1;
    h.UpdateAllFileHandledInfo(true);
    h.UpdateAllFileHandledInfo(false);
    h.WarnAboutMixedFormats();
    EXPECT_EQ(h.TotalLXFormats(), 1);
    EXPECT_TRUE(dialogs->boxes.isEmpty());

    h.filechanges.detected_format = lxformat::Unicode;
    h.filechanges.from_zip = 1;
    h.filechanges.is_html = 1;
    h.filechanges.selection_outcome = 1;
    h.UpdateAllFileHandledInfo(false);
    EXPECT_EQ(h.AllFilesHandledInfo[1], 2);
    EXPECT_EQ(h.AllFilesHandledInfo[4], 1);
    EXPECT_EQ(h.AllFilesHandledInfo[10], 1);
    EXPECT_EQ(h.AllFilesHandledInfo[11], 1);
    EXPECT_EQ(h.AllFilesHandledInfo[12], 1);
    EXPECT_EQ(h.AllFilesHandledInfo[15], 1); // detected differs from the working format
    EXPECT_EQ(h.TotalLXFormatStrs(), QStringLiteral("2 ANSI,1 Unicode"));
    h.WarnAboutMixedFormats();
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].helpContext, 1242);
}

TEST_F(HolderServices, FileInfoNameBesideTheOpenFile)
{
    TestHolder h;
    const QString open = home.file(QStringLiteral("a.cnc"));
    QFile f(open);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    h.OpenedFilename = open;
    EXPECT_EQ(h.FileInfoFilename(QTime(14, 5)), home.file(QStringLiteral("a(1405)_FileInfo.txt")));
    h.OpenedFilename = home.file(QStringLiteral("gone.cnc"));
    h.SuggestedFilename = QStringLiteral("new.cnc");
    EXPECT_TRUE(h.FileInfoFilename(QTime(9, 0)).endsWith(QStringLiteral("new(0900)_FileInfo.txt")));
}

TEST_F(HolderServices, FileInfoTextListsFoundThenMissingNames)
{
    TestHolder h;
    h.OpenedFilename = home.file(QStringLiteral("r.lst"));
    QFile open(h.OpenedFilename);
    ASSERT_TRUE(open.open(QIODevice::WriteOnly));
    open.close();
    QString edited;
    lx::modelHooks().tryToEdit = [&](const QString &name, const QString &) { edited = name; };
    const QString name = h.CopyFilenamesInfoToNotepad({{QStringLiteral("x.txt"), true},
                                                       {QStringLiteral("y.txt"), false},
                                                       {QStringLiteral("z.txt"), true}});
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(edited, name);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // Every line ends with CR LF, as in the suite's other reports.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines[1], QStringLiteral("1\tx.txt"));
    EXPECT_EQ(lines[2], QStringLiteral("3\tz.txt"));
    EXPECT_EQ(lines[4], QStringLiteral("2\ty.txt"));
}

TEST_F(HolderServices, ScriptedRunStoresItsProgressPair)
{
    TestHolder h;
    h.HandleScriptProgress(3, 10);
    std::int32_t n = 0, outOf = 0;
    GetTemp2Longint(&n, &outOf);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(outOf, 10);
}

TEST_F(HolderServices, MergeTakesTheOtherTextFormatAndNotes)
{
    TestHolder mine;
    TestHolder other;
    other.main.SetTextFormat(lxformat::Unicode);
    other.MainNotes() << QStringLiteral("other note");
    EXPECT_TRUE(mine.MergeWith(other, QStringLiteral("other.lst")));
    EXPECT_EQ(mine.main.GetTextFormat(), lxformat::Unicode);
    ASSERT_EQ(mine.MainNotes().size(), 2);
    EXPECT_TRUE(mine.MainNotes()[0].startsWith(
        lx::FormatRes(u"_LXMergedWith", {QStringLiteral("other.lst")}) + QLatin1Char(' ')));
    EXPECT_EQ(mine.MainNotes()[1], QStringLiteral("other note"));
    EXPECT_TRUE(dialogs->boxes.isEmpty());

    TLantrovexholder bare({}, {}, TTextsett_rec32{}, nullptr, nullptr);
    mine.CopyUnicodeSettingsFrom(bare);
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(QStringLiteral("work_derived, line 1013")));
}

TEST_F(HolderServices, FailedSourceFilesAreReportedEachTime)
{
    TestHolder h;
    h.OnDudFile()(QStringLiteral("a.txt"));
    h.ReportDudComputeFile(QStringLiteral("a.txt"));
    EXPECT_EQ(h.dud_compute_files, (QStringList{QStringLiteral("a.txt"), QStringLiteral("a.txt")}));
    EXPECT_EQ(dialogs->boxes.size(), 2);
}

TEST_F(HolderServices, SettingsChangeTakesTheLibrarysTextSettings)
{
    TestHolder h;
    TTextsett_rec32 current{};
    current.lang.lcid = 2057;
    SetTextSettings(current);
    h.tag_colours_changed = 1;
    h.UpdateSettingsFromTextbuf(1);
    EXPECT_EQ(h.TextSettings().lang.lcid, 2057);
    EXPECT_EQ(h.tag_colours_changed, 1);
    for (int i = 0; i < 4; ++i)
        h.main.GridHeadings().Add(TGrid_head32{});
    h.main.GridHeadings().At(2)->visible = false;
    h.UpdateSettingsFromTextbuf(lxholder::TagSettingsChanged, &h.main, h.main.ListType());
    EXPECT_EQ(h.tag_colours_changed, 0);
    EXPECT_EQ(h.main.GridHeadings().GetDatum(2).visible,
              GetDefaultColumnVisible(h.main.ListType(), 2));
}

TEST_F(HolderServices, TagSettingsChangeRefreshesTheTagHandler)
{
    // The handler is only passed on, never used here.
    alignas(8) char handlerPlace[8] = {};
    alignas(8) char entitiesPlace[8] = {};
    auto *handler = reinterpret_cast<TTextTagHandler *>(handlerPlace);
    auto *entities = reinterpret_cast<TTagsToTranslateList *>(entitiesPlace);
    class HandlerHolder : public TLantrovexholder
    {
    public:
        HandlerHolder(TTextTagHandler *th, TTagsToTranslateList *tl)
            : TLantrovexholder({}, {}, TTextsett_rec32{}, th, tl)
        {
        }
    };
    QList<std::pair<TTextTagHandler *, TTagsToTranslateList *>> refreshed;
    lx::modelHooks().refreshTagHandlerFromSettings = [&](TTextTagHandler *th,
                                                         TTagsToTranslateList *tl) {
        refreshed.append({th, tl});
    };

    HandlerHolder h(handler, entities);
    h.UpdateSettingsFromTextbuf(1);
    EXPECT_TRUE(refreshed.isEmpty());
    h.UpdateSettingsFromTextbuf(lxholder::TagSettingsChanged);
    ASSERT_EQ(refreshed.size(), 1);
    EXPECT_EQ(refreshed.front().first, handler);
    EXPECT_EQ(refreshed.front().second, entities);

    // A holder without a handler has nothing to refresh.
    HandlerHolder none(nullptr, nullptr);
    none.UpdateSettingsFromTextbuf(lxholder::TagSettingsChanged);
    EXPECT_EQ(refreshed.size(), 1);
}

struct CapitalisedRow
{
    const char *name;
    std::int32_t lcid;
    bool unicode;
    const char16_t *text;
    const char16_t *capitalised;
};

const CapitalisedRow kCapitalised[] = {
    {"EnglishI", 1033, true, u"istanbul", u"ISTANBUL"},
    {"TurkishDottedI", 1055, true, u"istanbul", u"\u0130STANBUL"},
    {"TurkishDotlessI", 1055, true, u"\u0131rmak", u"IRMAK"},
    {"GermanSharpSGrows", 1031, true, u"stra\u00dfe", u"STRASSE"},
    {"EightBitKeepsTheLength", 1031, false, u"stra\u00dfe", u"STRA\u00dfE"},
    {"EightBitTurkish", 1055, false, u"iz", u"\u0130Z"},
    {"UnknownLocale", 0, true, u"abc", u"ABC"},
    {"Empty", 1033, true, u"", u""},
};

class HolderCapitalised : public HolderServices,
                          public ::testing::WithParamInterface<CapitalisedRow>
{
};

TEST_P(HolderCapitalised, FollowsTheTextSettingsLocale)
{
    TTextsett_rec32 settings{};
    settings.lang.lcid = GetParam().lcid;
    TestHolder h(settings);
    QString text = QString::fromUtf16(GetParam().text);
    const QString expected = QString::fromUtf16(GetParam().capitalised);
    EXPECT_EQ(h.Capitalised(text, GetParam().unicode), expected.size());
    EXPECT_EQ(text, expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, HolderCapitalised, ::testing::ValuesIn(kCapitalised),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(HolderServices, GridHeadingsAreResetFromTheBaseHeadings)
{
    RegisterBaseHeadings(14, [](std::uint8_t) {
        QList<TGrid_head32> hs(3);
        hs[1].text = QStringLiteral("Word");
        return hs;
    });
    TestHolder h;
    h.further.GridHeadings().output_case_flag = true;
    h.ResetAllGridHeadings();
    ASSERT_EQ(h.further.GridHeadings().Count(), 3);
    EXPECT_EQ(h.further.GridHeadings().GetDatum(1).text, QStringLiteral("Word"));
    EXPECT_EQ(h.further.GridHeadings().GetDatum(1).pixel_size,
              GetBaseHeadingsWidth(current_tool_var));
    EXPECT_EQ(h.further.GridHeadings().GetDatum(0).output_case, 3);
    EXPECT_EQ(h.main.GridHeadings().Count(), 1); // kinds without base headings get one column
}

TEST(HolderUnit, StandardDeviationsAndTheLatestHitSample)
{
    TStandardDeviationsBlock block{};
    block[0] = {1, 4.0f};
    block[1] = {5, 16.0f};
    block[2] = {0, 3.0f};
    FinaliseStandardDeviations(block);
    EXPECT_EQ(block[0].s, 0.0f);
    EXPECT_FLOAT_EQ(block[1].s, 2.0f);
    EXPECT_EQ(block[2].s, 0.0f);

    SetLatestHitSample(12, QStringLiteral("hit"));
    EXPECT_EQ(LatestHitSampleNumber(), 12);
    EXPECT_EQ(LatestHitSampleText(), QStringLiteral("hit"));
    ClearLatestHitSample();
    EXPECT_EQ(LatestHitSampleNumber(), 0);
    EXPECT_TRUE(LatestHitSampleText().isEmpty());
}

} // namespace

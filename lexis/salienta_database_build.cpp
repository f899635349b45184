// Building a key-word database from saved key-words files and zip archives of them.

#include "lexis/salienta_database.h"
#include "lexis/salienta_db_timeline.h"
#include "lexis/salienta_holder.h"
#include "model/model_hooks.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/zip/zip_archive.h"
#include "runtime/signatures.h"

#include <QBuffer>
#include <QFileInfo>

#include <cstring>

// Carries one database build from file to file, so that plain files and zip members share the same
// first-file test and the same count.
struct TSLDBBuildState
{
    // Taken from the first file that yields a key-word list and copied into the holder's own list
    // only once the database is finished.
    TLX_salienta_settings_type32 settings{};
    // Counts files whose list was obtained, including those later kept out for having too few key
    // words; zero marks the first one.
    std::int32_t files_read = 0;
    // The name under which the file in hand is recorded; for a zip member it is the archive's
    // name, a slash and the member's name.
    QString current_name;
};

// Makes the database on first use. It borrows the key-word list's statistics list, or gets null
// when there is no key-word list, and SetStatsFileList points it elsewhere when that list changes.
TSLDBList *T_WholeSalientaHolder::SLDB()
{
    if (!fSLDB)
        fSLDB = std::make_unique<TSLDBList>(this, fSLList ? fSLList->SLStats() : nullptr);
    return fSLDB.get();
}

// Tests fSLDB itself instead of calling SLDB(), so that merely asking for a timeline never creates
// an empty database.
bool T_WholeSalientaHolder::ComputedTimeline()
{
    return ListType() == lxlist::KeyWordDatabase && fSLDB && fSLDB->ComputedTimeLine();
}

// Adds every named file or archive to the database, finishes it once and turns this holder into a
// database holder. Unreadable files do not make the build fail; they are gathered in
// dud_compute_files and reported in the notes.
bool T_WholeSalientaHolder::ComputeSLDatabase(const QStringList &fnames)
{
    TSLDBBuildState run;
    Global_Busy_Dont_Show_Data = true;
    CheckWhetherLMSRListNeeded();
    Global_FailureMessage.clear();
    global_panic_state = 0;
    dud_compute_files.clear();
    TotalFilesToProcess = std::int32_t(fnames.size());
    TSLDBList &db = *SLDB();
    // An empty list of names is caught before BeganTheDatabase is called. This early exit has to
    // lower the busy flag itself.
    if (fnames.isEmpty() || !db.BeganTheDatabase()) {
        Global_Busy_Dont_Show_Data = false;
        return false;
    }
    CheckAllFnamesForZippedEntries(fnames);
    bool result = TotalFilesToProcess > 0;
    for (const QString &name : fnames) {
        lx::modelShortMessage(name);
        // The second test sends a file that has zip members down the archive route even when its
        // name does not look like a zip file's.
        if (lx::zip::IsAZipFileName(name) || ZipMemberCount(name) > 0)
            addZippedSalientaFiles(name, run);
        else
            addPlainSalientaFile(name, run);
    }
    lx::modelShortMessage(lx::FormatRes(u"_LXComputingX", {lx::Res(u"_LXAssociates")}));
    if (result)
        result = db.FinishedTheDatabase(db.database_total_text_files);
    // The holder's settings, headings and list type change only after success, so a failed finish
    // leaves its list type as it was.
    if (result) {
        db.SetStatsFileList(fSLList->SLStats());
        fSLList->SLSettings = run.settings;
        db.GridHeadings() = CopyOfBaseHeadings(lxlist::KeyWordDatabase);
        // The holder now holds a database: saving writes its body.
        SetListType(lxlist::KeyWordDatabase);
        StartStandardNotes(0, lxlist::KeyWordDatabase, lx::Res(u"_LXSalientaDatabase"), QString());
        if (!dud_compute_files.isEmpty()) {
            AddOneDuringMainComputationNote(lx::FormatRes(
                u"_LXFailedToReadX",
                {lx::FormatRes(u"_LXXList", {lx::Res(u"_LXSalienta")}) + QStringLiteral("s")}));
            AddNoteDetails(dud_compute_files, 2);
        }
    }
    Global_Busy_Dont_Show_Data = false;
    return result;
}

// Reads one file into a temporary holder and passes its list on. True means the file could be
// read, even if its key words were then too few to be added.
bool T_WholeSalientaHolder::addPlainSalientaFile(const QString &fname, TSLDBBuildState &run)
{
    // This must be tested before the temporary holder is made, because that constructor sets
    // global_panic_state back to 0. A file passed over here is not listed as failed.
    if (global_panic_state != 0)
        return false;
    run.current_name = fname;
    T_WholeSalientaHolder file(OnGetCentreOfMainForm(), {}, TextTagHandler(),
                               TextTranslateTagHandler);
    // ReadWholeFromStream accepts saved databases too, so the list type is checked as well: only
    // key-words files may go into a database.
    if (QFileInfo::exists(fname) && file.ReadWholeFromFile(fname, 2).ok &&
        file.ListType() == lxlist::KeyWords) {
        addSalientaFileToDatabase(file, run);
        return true;
    }
    dud_compute_files << fname;
    return false;
}

// Reads an archive member by member in memory. A bad member is listed as failed and the loop goes
// on, while an archive that cannot be opened is listed under its own name.
void T_WholeSalientaHolder::addZippedSalientaFiles(const QString &archiveName, TSLDBBuildState &run)
{
    lx::zip::ZipArchive zip;
    if (!zip.open(archiveName, lx::zip::ZipArchive::Mode::Read)) {
        dud_compute_files << archiveName;
        return;
    }
    lx::modelShortMessage(lx::FormatRes(u"_LXReadingS", {QFileInfo(archiveName).fileName()}));
    const qint64 members = zip.entryCount();
    QByteArray bytes;
    for (qint64 j = 0; j < members && global_panic_state == 0; ++j) {
        MyYieldProcess();
        if (zip.isFolderEntry(j))
            continue;
        const QString member = zip.entryName(j);
        run.current_name = archiveName + u'/' + member;
        // Progress within this archive: at j = 3 of 12 members it shows 25.
        lx::modelThisPercent(int(j * 100 / std::max<qint64>(1, members)));
        // A member that cannot be extracted (encrypted, past the caps), is empty or shorter
        // than a header is listed among the files that failed to read.
        if (!zip.extract(j, bytes) || bytes.size() < qsizetype(sizeof(TCheckSignature))) {
            dud_compute_files << run.current_name;
            continue;
        }
        // The buffer reads straight from bytes without a copy, so it is made afresh for each
        // member and is gone before extract refills the array.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TCheckSignature header{};
        if (!ReadCheckSignature(buffer, header)) {
            dud_compute_files << run.current_name;
            continue;
        }
        const TLantrovexList kind = DiskFileType(header);
        if (kind != lxlist::KeyWords) {
            // A member of another kind ends the reading of this archive.
            const QString text =
                QStringLiteral("%1 %2 %3")
                    .arg(ListTypeAsString(kind), lx::Res(u"_LXWithin"), lx::Res(u"_LXZipFile"));
            AddToLogFile(QStringLiteral("2270: ") + text);
            lx::InformationMessage(nullptr, text);
            // Members already added stay in the database, the remaining ones are not listed as
            // failed, and ComputeSLDatabase goes on to its next name.
            break;
        }
        T_WholeSalientaHolder file(OnGetCentreOfMainForm(), {}, TextTagHandler(),
                                   TextTranslateTagHandler);
        file.SetCheck(header);
        if (file.ReadWholeFromStream(buffer) && file.ListType() == lxlist::KeyWords)
            addSalientaFileToDatabase(file, run);
        else
            dud_compute_files << run.current_name;
    }
}

// Shared last step for plain files and zip members: adopts the settings of the first file, then
// adds the list or records why its name is missing from the database.
void T_WholeSalientaHolder::addSalientaFileToDatabase(T_WholeSalientaHolder &file,
                                                      TSLDBBuildState &run)
{
    TSLDBList &db = *SLDB();
    TSalientaList *SLs = file.SLs();
    if (!SLs)
        return;
    // Runs once, before anything is added, so the first file's settings and language hold for the
    // whole database.
    if (run.files_read == 0) {
        run.settings = file.SLSettings();
        SetTextSettings_Language(file.TextSettings_Language());
        db.CheckSeed(db.TextFormatByte() == lxformat::Unicode);
    }
    ++run.files_read;
    MyYieldProcess();
    if (SLs->SLStats()->Count() >= 1 && SLs->Count() >= db.fSettings.min_key_words_per_text) {
        // The product is taken in 64 bits because a large count times 100 could overflow 32; the
        // divisor is kept at 1 or more to avoid dividing by zero.
        lx::modelThisPercent(int(std::int64_t(run.files_read) * 100 /
                                 std::max<std::int32_t>(1, TotalFilesToProcess)));
        db.AddToDatabase(*SLs, run.current_name);
        return;
    }
    // A file kept out is still entered by name, with -1 as its mark.
    db.fComputeSLDBFiles.Integers(db.fComputeSLDBFiles.AddOrFind(run.current_name)).Add(-1);
    if (global_keeping_log)
        AddToLogFile(lx::FormatRes(
            u"_LXXFoundInY", {lx::FormatRes(u"_LXNValidWordsAndFreqs", {0.0}), run.current_name}));
}

#pragma once

// The Joiner page's engine: joins the source texts of a folder (and its sub-folders) into
// numbered 8-bit text files, each text after a marker line in which "#" stands for its running
// number. Outputs stay under a size limit, can follow the source's folder structure, or be one
// file per folder named after it.
//
// Each output is written whole or not at all (lx::AtomicFileWriter): an existing output's bytes
// are copied in first (the join appends), the sources follow, and it takes its name when the
// next output starts or the run ends; one that replaces a file is synced to disk first. A failed
// write cancels that output, so the old file stays whole, and stops the run.

#include "platform/system/safe_save.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TFileAndDirIterator;
struct TFileAndDirSearchRec;

namespace dossierkit {

struct TJoinerFolderRec
{
    // Bytes written to the current output (each line with its CR LF).
    std::int64_t create_bytes = 0;
    std::int32_t create_file_num = 0;
    QString create_filename;
};

struct TJoinerSettingsRec
{
    QString base_output_dir;
    QString base_input_dir;
    QString filemask = QStringLiteral("*.*");
    QString eot;
    // The size limit in bytes (the page's Kbytes times 1000).
    std::int64_t max_size = 0;
    bool create_same_structure = false;
    bool one_file_per_folder = false;
    bool sub_folders_too = false;
};

class TFileJoiner
{
public:
    explicit TFileJoiner(const QString &destination);
    // Commits the output in hand.
    ~TFileJoiner();
    TFileJoiner(const TFileJoiner &) = delete;
    TFileJoiner &operator=(const TFileJoiner &) = delete;

    bool has_saved = false;
    QString current_filename;
    QString current_folder;
    TJoinerFolderRec current_joiner_rec;
    // Source files joined so far (the marker's number); files of an output that failed to
    // save are taken off again.
    std::int64_t joiner_files_handled = 0;
    TJoinerSettingsRec joiner_settings;
    // The code page of the outputs and of sources without a byte-order mark that are not UTF-8.
    int code_page = 1252;

    // Appends one source file (a plain file or a zip member) to the current output.
    void AddToJoinerFile(const TFileAndDirSearchRec &file);
    // Sets the output folder (and, one file per folder, the output's name) for a source
    // folder and starts output number 0 there.
    void CreateDirStructure(const QString &folderName);
    // Commits the output in hand and makes number the current output.
    void StartNextJoinerFile(std::int32_t number);
    // The marker with every "#" replaced by the decimal joiner_files_handled.
    QString ExpandJoinerMarker(const QString &marker) const;
    // Commits the output in hand. False when it could not be saved (then Failed()).
    bool Finish();

    // A write failed: the run must stop. The output and the source in hand are named.
    bool Failed() const { return !failed_output.isEmpty(); }
    QString failed_output;
    QString failed_source;
    // Sources that were not joined: characters the outputs' code page cannot hold; missing or
    // unreadable files.
    QStringList not_encodable;
    QStringList not_read;

private:
    bool openOutput();
    bool write(QByteArrayView bytes);
    bool flushPending();
    void fail();

    // Small sources are gathered into one write of about this size.
    static constexpr qsizetype kPendingBytes = qsizetype(1) << 18;
    std::unique_ptr<lx::AtomicFileWriter> m_out;
    QByteArray m_pending;
    std::int64_t m_filesInOutput = 0;
    QString m_lastSource;
};

// A Joiner run once the page's checks passed: the walker collects the matching files of
// base_input_dir and hands each to the joiner, preparing each folder's outputs first when the
// structure is recreated; the output in hand is committed at the end. status gets the name of
// each folder, progress the share of files done (the walker then yields). A Stop or a failed
// write ends the run. Returns the number of files found.
int RunJoiner(TFileAndDirIterator &walker, TFileJoiner &joiner,
              const std::function<void(const QString &)> &status,
              const std::function<void(int)> &progress);

// The bytes of a text's lines (ending at CR LF, LF or CR) each followed by CR LF; a last
// line without an end gets one. Returns bytes itself when it is already so.
QByteArray LinesWithCRLF(const QByteArray &bytes);

} // namespace dossierkit

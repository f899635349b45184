#pragma once

// Cuts a large file into chunk files and restores it from them. Chunk i of a file is
// "<name>.001", "<name>.002", … in the chunk folder; each starts with a header of ours,
// little-endian:
//   magic "LXCHUNK\0" (8) · version 1 (u16) · flags (u16, bit 0: payload deflated) ·
//   file id (u64, random per cutting, so chunks of two cuttings never mix) ·
//   total size of the file (u64) · chunk index from 1 (u32) · chunk count (u32) ·
//   piece size before compression (u64) · payload size (u64) · CRC-32 of the piece (u32) ·
//   name length (u16) · the file's base name (its bytes on disk: UTF-8 when the name is)
// followed by the payload. Sizes are 64-bit, so files and chunks beyond 4 GiB are fine.
// A chunk is written whole under its name or not at all; it is not synced to disk (the file it
// comes from stays, and a damaged chunk fails its CRC). A restored file is written to a
// temporary file in the restore folder and takes its name only when every chunk's sizes and
// CRC matched, and never replaces an existing file.

#include <QString>

#include <cstdint>

class TFileChunker
{
public:
    // Bytes of the file in each chunk (before compression).
    std::int64_t ChunkSize = 1400000;
    bool Compress = false;
    bool DeleteChunksAfterRestoring = false;
    // Where the chunker may keep work files: under the user's read-write data folder.
    QString WorkFolder;

    // Cuts fileName into chunks in folder. Returns the number of chunks made; 0 on failure
    // (Error() says why; chunks written before the failure are removed).
    int MakeChunkFiles(const QString &fileName, const QString &folder);
    // Restores the file whose first chunk is firstChunk into folder. False (with Error(),
    // nothing left behind) when a chunk is missing, foreign, out of order or damaged, or the
    // file exists already.
    [[nodiscard]] bool RestoreAllChunks(const QString &firstChunk, const QString &folder);

    QString FirstChunk() const { return m_firstChunk; }
    QString RestoredFile() const { return m_restoredFile; }
    QString Error() const { return m_error; }

    // The name of chunk index (from 1) of a file's chunks, from the first chunk's name.
    static QString ChunkName(const QString &firstChunk, int index);

private:
    QString m_firstChunk;
    QString m_restoredFile;
    QString m_error;
};

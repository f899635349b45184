#pragma once

// Compares two files: their sizes, their contents byte for byte, their attributes (file type
// and permission bits; Linux has no hidden, system or archive attribute) and their
// modification times (to the second). Each file is read once, in blocks.
//
// PercentMatching: the share of both files that lies in their common start,
// 100 * 2 * (length of the common start) / (size 1 + size 2); 100 for two empty files.
// With IgnoreLineEnds on, files whose bytes differ are also compared with CR LF and a lone CR
// read as LF; when they are then equal, LineEndsIgnored is true and PercentMatching is 100
// (SameContents stays false: the bytes differ).

#include <QString>

#include <cstdint>

class TFileComparer
{
public:
    QString FileName1;
    QString FileName2;
    bool IgnoreLineEnds = false;

    // Compares the two files. False (with Error set) when either is missing, is not a regular
    // file (a folder, a FIFO, a device) or cannot be read; the answers are then all false.
    [[nodiscard]] bool Compare();

    double PercentMatching() const { return m_percent; }
    bool SameSize() const { return m_sameSize; }
    bool SameContents() const { return m_sameContents; }
    bool SameAttributes() const { return m_sameAttributes; }
    bool SameTimeAndDate() const { return m_sameTime; }
    bool LineEndsIgnored() const { return m_lineEndsIgnored; }
    // Both names are the same file (the same path, a hard link or a symbolic link to it).
    bool SameFile() const { return m_sameFile; }
    bool PerfectDuplicates() const
    {
        return m_sameSize && m_sameContents && m_sameAttributes && m_sameTime;
    }
    QString Error() const { return m_error; }

private:
    double m_percent = 0;
    bool m_sameSize = false;
    bool m_sameContents = false;
    bool m_sameAttributes = false;
    bool m_sameTime = false;
    bool m_lineEndsIgnored = false;
    bool m_sameFile = false;
    QString m_error;
};

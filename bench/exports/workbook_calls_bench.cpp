// The workbook layer alone on the peer's word list (peer_xlsx.c): the same cells set through the
// flat calls (words as one-run or two-run HTML cells) and written by the installed writer. It
// prints the time of filling and of writing and the peak memory, for comparison with the peer.
//
//   workbook_calls_bench OUT.xlsx [ROWS]

#include "platform/documents/document_writers_install.h"
#include "platform/workbook/excel_calls.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// Builds "w" plus the rank in base 26, least significant digit first, so different ranks give
// different words. Rank 27 gives remainder 1, then 1 again, hence "wbb". The loop tests at the
// end, so even rank 0 would get one letter.
QString wordOf(long rank)
{
    QString w = QStringLiteral("w");
    do {
        w += QChar(char16_t(u'a' + rank % 26));
        rank /= 26;
    } while (rank > 0);
    return w;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUT.xlsx [ROWS]\n", argv[0]);
        return 2;
    }
    const long rows = argc == 3 ? std::atol(argv[2]) : 1000000L;
    // An xlsx sheet holds 1,048,576 rows, and five come before the data. Text that is not a number
    // becomes 0 in atol and is refused here too.
    if (rows < 1 || rows > 1048576L - 5) {
        std::fprintf(stderr, "ROWS must be between 1 and %ld\n", 1048576L - 5);
        return 2;
    }
    lx::documents::InstallDocumentWriters();
    QElapsedTimer timer;
    timer.start();
    StartAnExcelFile(1);
    SetAnActiveSheetname(1, QStringLiteral("Lantrovex list: Word list"));
    // The formats are made once, before the loop, and their numbers are reused for every cell.
    const int title = DefinedFormatNum0Based(0, QStringLiteral("@"), 0, 0, 0x1FFFFFFF, 0x1FFFFFFF,
                                             0x1FFFFFFF, -1, 1, 0);
    const int integer = DefinedFormatNum0Based(0, QStringLiteral("#,##0"), 2, 0, 0x1FFFFFFF,
                                               0x1FFFFFFF, 0x1FFFFFFF, -1, 0, 0);
    const int decimals = DefinedFormatNum0Based(0, QStringLiteral("#,##0.00"), 2, 0, 0x1FFFFFFF,
                                                0x1FFFFFFF, 0x1FFFFFFF, -1, 0, 0);
    const int text =
        DefinedFormatNum0Based(0, QString(), 1, 0, 0x1FFFFFFF, 0x1FFFFFFF, 0x1FFFFFFF, -1, 0, 0);
    // Rows and columns count from 1 here, so this covers the same cells as the peer's 0, 0, 2, 5.
    MergeCells(1, 1, 3, 6, -1);
    SetACellStringWithFormat(1, 1, QStringLiteral("Lantrovex Tools 8.0 Word list"), title);
    const char16_t *headings[6] = {u"N", u"Word", u"Freq.", u"%", u"Texts", u"%"};
    for (int c = 0; c < 6; ++c)
        SetACellStringWithFormat(5, c + 1, QString::fromUtf16(headings[c]), title);
    // The sum of all frequencies, multiplied as doubles so that a 32-bit long cannot overflow.
    // With 3 rows it is 6, and the percentages are 50, 33.33 and 16.67.
    const double total = double(rows) * double(rows + 1) / 2.0;
    for (long r = 1; r <= rows; ++r) {
        // Data starts in row 6, below the headings in row 5; the largest ROWS ends exactly on the
        // sheet's last row.
        const int row = int(r + 5);
        const long freq = rows + 1 - r;
        const long texts = r % 50 + 1;
        SetACellIntWithFormat(row, 1, r, integer);
        const QString word = QStringLiteral("<font color = \"#FF0000\">%1</font>").arg(wordOf(r));
        SetACellHTMLStringWithFormat(
            row, 2,
            r % 100 == 0 ? word + QStringLiteral("<font color = \"#0000FF\">+</font>") : word,
            text);
        SetACellIntWithFormat(row, 3, freq, integer);
        SetACellDoubleWithFormat(row, 4, double(freq) * 100.0 / total, decimals);
        SetACellIntWithFormat(row, 5, texts, integer);
        SetACellDoubleWithFormat(row, 6, double(texts) * 2.0, decimals);
    }
    // The timer keeps running, so the writing time is the later reading minus this one.
    const double filled = double(timer.nsecsElapsed()) * 1e-9;
    const bool ok = SaveAnExcelFile(QString::fromLocal8Bit(argv[1]));
    const double all = double(timer.nsecsElapsed()) * 1e-9;
    CloseAnExcelFile();
    rusage usage{};
    // Linux gives ru_maxrss in KiB, as the peak of the whole process, filling and writing
    // together.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("workbook calls: %ld rows filled in %.3f s, written in %.3f s, %.3f s in all, "
                "peak memory %.1f MB%s\n",
                rows, filled, all - filled, all, double(usage.ru_maxrss) / 1024.0,
                ok ? "" : " (write failed)");
    return ok ? 0 : 1;
}

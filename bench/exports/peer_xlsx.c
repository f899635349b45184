/* The plain peer of the workbook export: libxlsxwriter alone, in constant-memory mode, writing a
 * word list of ROWS rows (default 1,000,000) in six columns: rank, word, frequency, percentage,
 * texts, percentage. Each word is one coloured run written as a string in a coloured format;
 * every hundredth word is two runs (the word and "+" in a second colour), written as a rich
 * string. A title merged over rows 1 to 3 and a heading row come first, as the export writes
 * them. It prints the time it took and its peak memory.
 *
 * The rows, so that a driver can write the same cells: for rank r (1 to ROWS) the word is "w"
 * followed by r in base 26 with the letters a to z, least significant first; the frequency is
 * ROWS + 1 - r; the first percentage is the frequency * 100 / (ROWS * (ROWS + 1) / 2); texts is
 * r % 50 + 1 and the second percentage texts * 2.
 *
 *   exports_peer_xlsx OUT.xlsx [ROWS]
 */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <xlsxwriter.h>

static double seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void word_of(long rank, char *out)
{
    int n = 0;
    out[n++] = 'w';
    do {
        out[n++] = (char)('a' + rank % 26);
        rank /= 26;
    } while (rank > 0);
    out[n] = '\0';
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s OUT.xlsx [ROWS]\n", argv[0]);
        return 2;
    }
    const long rows = argc == 3 ? atol(argv[2]) : 1000000L;
    if (rows < 1 || rows > 1048576L - 5) {
        fprintf(stderr, "ROWS must be between 1 and %ld\n", 1048576L - 5);
        return 2;
    }
    const double t0 = seconds();
    lxw_workbook_options options = {.constant_memory = LXW_TRUE, .tmpdir = NULL};
    lxw_workbook *wb = workbook_new_opt(argv[1], &options);
    if (!wb)
        return 1;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Lantrovex list_ Word list");

    lxw_format *title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_num_format(title, "@");
    lxw_format *integer = workbook_add_format(wb);
    format_set_num_format(integer, "#,##0");
    format_set_align(integer, LXW_ALIGN_RIGHT);
    lxw_format *decimals = workbook_add_format(wb);
    format_set_num_format(decimals, "#,##0.00");
    format_set_align(decimals, LXW_ALIGN_RIGHT);
    lxw_format *word = workbook_add_format(wb);
    format_set_font_color(word, 0x0000FF);
    format_set_align(word, LXW_ALIGN_LEFT);
    lxw_format *second = workbook_add_format(wb);
    format_set_font_color(second, 0xFF0000);

    worksheet_merge_range(ws, 0, 0, 2, 5, "Lantrovex Tools 8.0 Word list", title);
    const char *headings[6] = {"N", "Word", "Freq.", "%", "Texts", "%"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(ws, 4, (lxw_col_t)c, headings[c], title);

    const double total = (double)rows * (double)(rows + 1) / 2.0;
    char text[32];
    lxw_rich_string_tuple first = {.format = word, .string = text};
    lxw_rich_string_tuple plus = {.format = second, .string = "+"};
    lxw_rich_string_tuple *runs[3] = {&first, &plus, NULL};
    for (long r = 1; r <= rows; ++r) {
        const lxw_row_t row = (lxw_row_t)(r + 4);
        const long freq = rows + 1 - r;
        const long texts = r % 50 + 1;
        word_of(r, text);
        worksheet_write_number(ws, row, 0, (double)r, integer);
        if (r % 100 == 0)
            worksheet_write_rich_string(ws, row, 1, runs, NULL);
        else
            worksheet_write_string(ws, row, 1, text, word);
        worksheet_write_number(ws, row, 2, (double)freq, integer);
        worksheet_write_number(ws, row, 3, (double)freq * 100.0 / total, decimals);
        worksheet_write_number(ws, row, 4, (double)texts, integer);
        worksheet_write_number(ws, row, 5, (double)texts * 2.0, decimals);
    }
    const lxw_error err = workbook_close(wb);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("libxlsxwriter alone: %ld rows in %.3f s, peak memory %.1f MB%s\n", rows, seconds() - t0,
           (double)usage.ru_maxrss / 1024.0, err ? " (write failed)" : "");
    return err ? 1 : 0;
}

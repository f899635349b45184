#pragma once

// One minimal-pairs run without its form: read the tab-separated word list, file the kept words
// into the finder's length lists, find the pairs of every word and save the results under a
// settings header as one UTF-16 text. The main form fills the settings from its controls,
// supplies the hooks that show progress and ask for the columns, and calls Compute.

#include "programs/duomatch/minimal_pairs_work.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>

namespace duomatch {

// The main form's control values that a run reads; the defaults are the factory defaults.
struct MinimalPairsSettings
{
    QString input_name;                          // ElFilenameEditInput, as typed
    QString output_name;                         // ElFilenameEditOutput
    bool number_output = true;                   // CheckBoxNumberOutput
    bool show_frequency = true;                  // CheckBoxShowFrequency
    bool show_rule = true;                       // CheckBoxShowRule
    QChar separator_char = u',';                 // AdvComboBoxSeparator: comma, space or tab
    bool insertions = true;                      // CheckBoxInsertions
    bool swapped_letters = true;                 // CheckBoxSwappedLetters
    bool one_letter_difference = true;           // CheckBox1LetterDifference
    bool anagrams = false;                       // CheckBoxAnagrams
    QString end_letters;                         // EditSuffixes
    int min_length = 5;                          // SpinEditMinLength
    int start_match = 1;                         // SpinEditStartMatch
    bool all_words = false;                      // CheckBoxAllWords ("only words starting with")
    QString start_letters = QStringLiteral("A"); // EditAllWordsStartLetters
    int min_freq = 1;                            // ElSpinEditMinFreq
    int max_freq = 10;                           // SpinEditMaxFreq
};

class TMinimalPairsRun final
{
public:
    // What a run shows on the form and asks of the user. Every hook may be left empty.
    struct Hooks
    {
        // The column picker over the file name: called with the first row and the word column
        // to offer (4 and 1), it returns true when confirmed and leaves the chosen values.
        std::function<bool(const QString &name, int &first_row, int &word_column)>
            choose_columns_and_rows;
        // When the input is a saved word list: the name of the text file made from it, which
        // the run removes once read (a name where no file is when none could be made);
        // otherwise empty. Set to SavedListAsTextForRun by the constructor.
        std::function<QString(const QString &name)> saved_list_as_text;
        std::function<void(const QString &)> status_text;    // SetStatusPanelText
        std::function<void(int percent)> progress_bar2;      // SetStatusProgressBar2
        std::function<void(const QString &)> progress_label; // LabelProgress
        std::function<void(int lines)> lines_saved;          // the status bar's line panel
        std::function<void(bool busy)> reset_progress;       // ResetProgressAndStopButton
    };

    enum class Outcome {
        Saved,        // the results file is written
        InputMissing, // VocablerTXTFilenameNeeded was shown
        OutputNeeded, // OutputFilenameNeeded was shown
        Cancelled,    // the column picker was cancelled
        ReadFailed,   // ProblemWithXOrStopPressed was shown
        SaveFailed,   // FailedToSave was shown; no results file was left
        Busy,         // a run is already under way
    };

    TMinimalPairsRun();

    TMinimalPairsWork &work() { return m_work; }
    const TMinimalPairsWork &work() const { return m_work; }

    Hooks hooks;
    // The form the run's message boxes belong to.
    QObject *owner = nullptr;
    // The user's locale: the header's short date and the sort order of the lists.
    QLocale locale = QLocale::system();
    // The header's date; today when invalid.
    QDate today;
    // Without a picker hook the run reads from these (1-based).
    int first_row = 4;
    int word_column = 1;

    // Run state, as the form's timers and status bar read it.
    QDateTime start_time;
    QDateTime last_time;
    bool columns_chosen = false;
    bool computing = false;
    int min_word_length = 5;
    int min_freq = 1;
    int max_freq = 10;
    int n_words = 0;
    int words_handled = 0;
    int lines_saved = 0;
    // Words left out because they hold a letter below code 32 (tab, line ends and other
    // control characters cannot be compared or written back as they stand).
    int words_with_control_letters = 0;
    // Frequency fields of the last read that were not numbers. The first kInvalidNumberBoxes
    // get an InvalidNumber box each; one question then gives the count of the rest and offers
    // to stop the run. The log lists them all.
    int invalid_numbers = 0;
    static constexpr int kInvalidNumberBoxes = 5;

    // The whole run of the Compute button. Shows its own messages; returns what happened.
    Outcome Compute(const MinimalPairsSettings &settings);

    // Reads the input into the length lists. False when the picker was cancelled
    // (`columns_chosen` false) or the file could not be read.
    [[nodiscard]] bool ReadInputWords(const MinimalPairsSettings &settings);
    // Appends the settings header to output.
    void WriteSettingsHeader(const MinimalPairsSettings &settings, QStringList &output) const;
    // Appends the finder's current line to the results text, numbered when number_output and
    // ended by CR LF, unless it is empty. False, with text as it was, when memory ran out.
    [[nodiscard]] bool WriteResultLine(bool number_output, QString &text);

    // The text of an input file, through the suite's one whole-text loader: a byte-order mark
    // chooses the encoding; otherwise UTF-8 when the bytes are well-formed UTF-8, else the
    // 8-bit codePage. UTF-16 code units are taken as they
    // are (a letter is one code unit, lone surrogates included), so distinct words stay apart.
    static QString DecodeInput(const QByteArray &bytes, int codePage);
    // Lines ended by CR LF, LF or CR; a last line end adds no empty line.
    static QStringList SplitLines(const QString &text);
    // The time still needed after seconds for n_words when words_handled are done; none when
    // there is no rate yet or it is a day or more.
    static std::optional<QTime> TimeToGo(qint64 seconds, qint64 n_words, qint64 words_handled);

private:
    struct LineState;
    void TakeField(QStringView field, int number, LineState &line, int word_col);
    void sortLists();

    TMinimalPairsWork m_work;
    MinimalPairsSettings m_settings;
    bool m_busy = false;
};

} // namespace duomatch

#pragma once

// Subtitle files as timed transcripts, and the lining-up of translated transcripts with the
// transcript in the spoken language.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace recaster {

// Turns the text of a subtitle file into a transcript, in place: lines that read as whole
// integers (subtitle numbers) go, a timing line becomes "<start=N>" (N its start in whole
// seconds, rounded half to even, plus secondsToAdd), every other line stays. The text keeps
// its own line end (the first one found). Answers how many timing lines were replaced.
std::int32_t TranscribeSubtitles(QString &text, std::int32_t secondsToAdd);

// Renames a transcript's output name: name.en.srt becomes name.en_srt, name-en.srt becomes
// name_srt. Answers 0 when the new extension is "." + speechLanguage + "_srt" (compared
// without case: a transcript in the spoken language), otherwise 1 (a translation).
int RenameTranscript(QString &name, const QString &speechLanguage);

// Inserts "<***>" + the master's start line into the translation before the first later start
// time for every start line of the master that the translation lacks. Answers how many lines
// were inserted.
qsizetype LineUpTranslation(const QStringList &master, QStringList &translation);

} // namespace recaster

#pragma once

// Subtitle files as timed transcripts, and the lining-up of translated transcripts with the
// transcript in the spoken language.

#include <QString>
#include <QStringView>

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

// The translation's text with "<***>" + the master's start line inserted before the first
// later start time, for every start line of the master that the translation lacks, on lines of
// their own with the translation's line end. *inserted receives how many lines were inserted
// (none: the text comes back as it is).
QString LinedUpTranslation(QStringView master, const QString &translation, qsizetype *inserted);

} // namespace recaster

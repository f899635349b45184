// The word-list run's path into an index: each counted word goes to the index handler.

#include "lexis/index_handler.h"
#include "lexis/vocabler_tree.h"
#include "platform/text/codepages.h"

#include <algorithm>
#include <limits>

void TVocablerTree::indexWord(const void *word, int units, bool wide, std::uint8_t marker,
                              std::int64_t position)
{
    QString w;
    if (wide)
        w = QString(static_cast<const QChar *>(word), units);
    else if (fTreeInUnicode)
        w = lx::text::DecodeCodePage(QByteArrayView(static_cast<const char *>(word), units),
                                     code_page);
    else
        w = QString::fromLatin1(static_cast<const char *>(word), units);
    // An index of 8-bit words turns UTF-16 when a UTF-16 text joins it.
    if ((wide || fTreeInUnicode) && !index_handler->IndexHandlerUnicode())
        index_handler->ConvertTokenTreeToUnicode();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int32_t newTypes = 0;
    if (index_handler->HandleAWord(
            newTypes, w, marker, std::int32_t(std::clamp<std::int64_t>(running_words, 0, kMax)),
            std::int32_t(std::clamp<std::int64_t>(position, 0, kMax)), counters.text_number))
        counters.types_in_text += newTypes;
    else if (global_panic_state < 2)
        // The index is full or unavailable: the run stops.
        global_panic_state = 2;
}

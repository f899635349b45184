#pragma once

// Writing a text with highlighted stretches as RTF: a font table, a colour table, the text
// with every highlighted stretch in bold and the highlight colour, non-ASCII as \uN? escapes.

#include "programs/dossierkit/text_highlighting.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace dossierkit {

struct TRtfLook
{
    QString fontName = QStringLiteral("Arial");
    int fontSizePt = 10;
    QColor text{Qt::black};
    QColor highlight{Qt::red};
};

// The RTF document: headLines (each a paragraph, plain) before text; hits (ordered by start,
// overlaps allowed) are written bold in the highlight colour. LF and CR LF end paragraphs.
QByteArray HighlightedTextToRtf(QStringView text, const QList<THighlightHit> &hits,
                                const TRtfLook &look, const QStringList &headLines = {});

} // namespace dossierkit

/*
 * Runs the dialog that gathers what to strip from XML elements: how they start, how they end, and
 * a list of pieces to remove. The constructor offers sample values as a starting point. On OK the
 * start text gets its opening bracket if it lacks one, RemovalsOf splits the removals box into
 * separate pieces, and the finished record replaces XML_Simplifications.
 */
#include "programs/recaster/simplify_xml_form.h"

#include "platform/dialogs/dialogs.h"
#include "platform/widgets/named.h"
#include "programs/recaster/option_dialog_buttons.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using lx::named;

namespace {
// Set as the form's help context, which the Help button reads back when it is clicked.
constexpr int kHelpSimplifyXML = 4857;
}

TFormSimplifyXML::TFormSimplifyXML(QWidget *parent) : TTMSStyleableRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormSimplifyXML"));
    setWindowTitle(tr("Simplify XML"));
    SetHelpContext(kHelpSimplifyXML);
    auto *central = named<QWidget>(this, QStringLiteral("PanelClient"));
    setCentralWidget(central);
    auto *v = new QVBoxLayout(central);
    auto *g = new QGridLayout;
    ui.LabelXMLStart =
        named<QLabel>(central, QStringLiteral("LabelXMLStart"), tr("For XML starting"));
    ui.ElEditXMLStart =
        named<QLineEdit>(central, QStringLiteral("ElEditXMLStart"), QStringLiteral("<WRD"));
    ui.LabelXMLEnd = named<QLabel>(central, QStringLiteral("LabelXMLEnd"), tr("and ending"));
    ui.ElEditXMLEnd =
        named<QLineEdit>(central, QStringLiteral("ElEditXMLEnd"), QStringLiteral("</WRD>"));
    ui.LabelRemovals = named<QLabel>(central, QStringLiteral("LabelRemovals"), tr("remove these:"));
    ui.ElEditRemovals = named<QLineEdit>(central, QStringLiteral("ElEditRemovals"),
                                         QStringLiteral("id=\"*\";lemma=\"*\";start=\"*\""));
    ui.ElEditRemovals->setMinimumWidth(300);
    ui.LabelExample = named<QLabel>(central, QStringLiteral("LabelExample"));
    // Must come before the text is set: by default a QLabel guesses the format, and the angle
    // brackets in the example could be taken for rich text and vanish.
    ui.LabelExample->setTextFormat(Qt::PlainText);
    // The samples go in as arguments, so a translation has just the frame around them to deal
    // with. The three-argument arg() fills all the places in one pass.
    ui.LabelExample->setText(tr("e.g. %1   %2   %3")
                                 .arg(QStringLiteral("<SONG"), QStringLiteral("</SONG>"),
                                      QStringLiteral("singer=\"*\";duration=\"*\"")));
    g->addWidget(ui.LabelXMLStart, 0, 0);
    g->addWidget(ui.ElEditXMLStart, 0, 1);
    g->addWidget(ui.LabelXMLEnd, 1, 0);
    g->addWidget(ui.ElEditXMLEnd, 1, 1);
    g->addWidget(ui.LabelRemovals, 2, 0);
    g->addWidget(ui.ElEditRemovals, 2, 1);
    g->addWidget(ui.LabelExample, 3, 1);
    g->setColumnStretch(1, 1);
    v->addLayout(g);

    const TOptionDialogButtons buttons = AddOptionDialogButtons(this, v, QStringLiteral("ButtonOK"),
                                                                true, [this] { ButtonOKClick(); });
    ui.ButtonOK = buttons.ok;
    ui.ButtonCancel = buttons.cancel;
    ui.ButtonHelp = buttons.help;
}

void TFormSimplifyXML::DoCreateStuff()
{
    TTMSStyleableRepositoryForm::DoCreateStuff();
    XML_Simplifications.Removals.clear();
}

// Splits the text at each "*" in its double quotes and keeps what stands before it.
// id="*";lemma="*" gives two pieces: "id=" from position 0 to 3, then ";lemma=" from position 6,
// which loses its semicolon and becomes "lemma=". Text after the last mark is ignored, so a box
// without such a mark gives an empty list.
QStringList TFormSimplifyXML::RemovalsOf(const QString &text)
{
    static const QString cut = QStringLiteral("\"*\"");
    QStringList out;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(cut, from); at >= 0; at = text.indexOf(cut, from)) {
        QString piece = text.mid(from, at - from).trimmed();
        // One leading separator, left over from the entry before, is dropped; the second trim
        // removes spaces that followed it, as in "; lemma=".
        if (piece.startsWith(u';') || piece.startsWith(u'\''))
            piece = piece.mid(1).trimmed();
        // Two marks in a row have nothing between them and add no entry. Repeated names are kept
        // as they come.
        if (!piece.isEmpty())
            out.append(piece);
        // Moving past the whole mark, three characters long, keeps the search from finding it
        // again and so ends the loop.
        from = at + cut.size();
    }
    return out;
}

// Accepts whatever is in the boxes. The record is built fresh and assigned whole, so nothing from
// an earlier OK remains in it.
void TFormSimplifyXML::ButtonOKClick()
{
    TXML_SimplicationRec rec;
    rec.XML_start = ui.ElEditXMLStart->text();
    // "WRD" becomes "<WRD", and an empty box becomes a lone "<". The end text is taken as typed.
    if (!rec.XML_start.startsWith(u'<'))
        rec.XML_start.prepend(u'<');
    rec.XML_End = ui.ElEditXMLEnd->text();
    rec.Removals = RemovalsOf(ui.ElEditRemovals->text());
    XML_Simplifications = rec;
    SetModalResult(lx::mrOk);
}

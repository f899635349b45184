#pragma once

// The printers the system offers and the one chosen, kept in the suite's printer preferences
// (348 bytes) and printer record (572 bytes), as the settings library holds them.

#include "platform/settings_library/records.h"

#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;

// Where the organiser learns the printers: their names in the system's order and the default
// printer's name (empty when none). The default source asks QPrinterInfo.
struct TPrinterListSource
{
    std::function<QStringList()> printerNames;
    std::function<QString()> defaultPrinterName;
    static TPrinterListSource System();
};

class TPrinterOrganiser
{
public:
    explicit TPrinterOrganiser(TPrinterListSource source = TPrinterListSource::System());

    // The printers read by the last GetCurrentPrinterInfo (none before it).
    const QStringList &Printers() const { return m_printers; }
    int PrinterCount() const { return static_cast<int>(m_printers.size()); }

    // Reads the system's printers and takes the default one (else the first) as the current
    // printer: the record's printer_chosen becomes its place in the list plus 1 and the record
    // keeps its name; with no printer the record is all zero.
    void GetCurrentPrinterInfo();
    // The name the record keeps; empty when no printer is chosen.
    QString CurrentPrinterName() const;

    TPrinterPrefs &Prefs() { return m_prefs; }
    const TPrinterPrefs &Prefs() const { return m_prefs; }
    TPrinterRec &Rec() { return m_rec; }
    const TPrinterRec &Rec() const { return m_rec; }

    // Points a printer at the chosen one. A PDF printer keeps writing its file and needs no
    // system printer. False (the printer unchanged) for a system printer when none is chosen.
    bool ApplyTo(QPrinter &printer) const;

    // The bytes of the record that hold the chosen printer's name (UTF-16, zero-padded).
    static constexpr int kNameBytes = 480;

private:
    TPrinterListSource m_source;
    QStringList m_printers;
    TPrinterPrefs m_prefs{};
    TPrinterRec m_rec{};
};

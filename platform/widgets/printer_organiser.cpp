/*
 * Reads the system's printers through replaceable callbacks and keeps the chosen one in a
 * fixed-size record. GetCurrentPrinterInfo fills that record; until it has run, no printer is
 * chosen. CurrentPrinterName decodes the record, and ApplyTo relies on that decoded name.
 */
#include "platform/widgets/printer_organiser.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cstring>

TPrinterListSource TPrinterListSource::System()
{
    return {[] { return QPrinterInfo::availablePrinterNames(); },
            [] { return QPrinterInfo::defaultPrinterName(); }};
}

TPrinterOrganiser::TPrinterOrganiser(TPrinterListSource source) : m_source(std::move(source)) {}

void TPrinterOrganiser::GetCurrentPrinterInfo()
{
    m_printers = m_source.printerNames ? m_source.printerNames() : QStringList();
    m_rec = TPrinterRec{};
    if (m_printers.isEmpty())
        return;
    const QString wanted = m_source.defaultPrinterName ? m_source.defaultPrinterName() : QString();
    // A default name missing from the list gives -1, raised to 0 for the first printer; index 2 is
    // stored as 3, since 0 means none.
    const qsizetype found = std::max<qsizetype>(0, m_printers.indexOf(wanted));
    m_rec.printer_chosen = static_cast<std::int32_t>(found + 1);
    // At most 239 units are copied, so the zeroed record keeps a terminator.
    const QString name = m_printers.at(found).left(kNameBytes / 2 - 1);
    std::memcpy(m_rec.reserved0, name.utf16(), static_cast<std::size_t>(name.size()) * 2);
}

QString TPrinterOrganiser::CurrentPrinterName() const
{
    if (m_rec.printer_chosen == 0)
        return {};
    const auto *units = reinterpret_cast<const char16_t *>(m_rec.reserved0);
    qsizetype n = 0;
    while (n < kNameBytes / 2 && units[n] != 0)
        ++n;
    return QString::fromUtf16(units, n);
}

bool TPrinterOrganiser::ApplyTo(QPrinter &printer) const
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return true;
    const QString name = CurrentPrinterName();
    if (name.isEmpty())
        return false;
    printer.setPrinterName(name);
    return true;
}

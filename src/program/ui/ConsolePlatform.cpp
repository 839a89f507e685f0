/*
 * Turns the printer text given at construction into a printer object without asking anyone. A text
 * starting with "pdf:" leads to a file, any other text to the print queue of that name, and an
 * empty one to the default destination. A choice that fails its check is explained on stderr and
 * answered with a null pointer.
 */
#include "program/ui/ConsolePlatform.h"

#include "core/RegularFile.h"
#include "report/DefaultPrinter.h"
#include "report/ui/QtPrinter.h"

#include <QPrinterInfo>
#include <QTextStream>

#include <cstdio>

namespace {

const QString kPdfPrefix = QStringLiteral("pdf:");

void complain(const QString &text)
{
    QTextStream(stderr) << "osvanti-pv: " << text << '\n';
}

} // namespace

ConsolePlatform::ConsolePlatform(QString printer)
    : m_printer(std::move(printer))
{
}

std::unique_ptr<PrinterObject> ConsolePlatform::PrintDialog(Station &)
{
    if (m_printer.startsWith(kPdfPrefix)) {
        // "pdf:out.pdf" yields "out.pdf". The prefix match is case-sensitive, so "PDF:out.pdf" is
        // looked up as a queue name.
        const QString file = m_printer.mid(kPdfPrefix.size());
        if (file.isEmpty()) {
            complain(QStringLiteral("--printer pdf: needs a file name."));
            return nullptr;
        }
        if (!IsRegularOrMissing(file)) {
            complain(QStringLiteral("--printer pdf:%1 is not a regular file.").arg(file));
            return nullptr;
        }
        return QtPrinter::forPdfFile(file);
    }
    const QString name = m_printer.isEmpty() ? DefaultDestination() : m_printer;
    if (name.isEmpty()) {
        complain(QStringLiteral("there is no default printer; name one with --printer."));
        return nullptr;
    }
    if (QPrinterInfo::printerInfo(name).isNull()) {
        complain(QStringLiteral("there is no printer named \"%1\".").arg(name));
        return nullptr;
    }
    return QtPrinter::forQueue(name);
}

QString ConsolePlatform::SaveFileDialog(Station &, const SaveFileRequest &)
{
    return QString();
}

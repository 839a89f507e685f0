#include "program/ui/GuiPlatform.h"

#include "program/ui/ConsolePlatform.h"
#include "report/ui/QtPrinter.h"

#include <QApplication>
#include <QFileDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

GuiPlatform::GuiPlatform(QWidget *mainWindow, std::optional<QString> printer)
    : m_mainWindow(mainWindow)
    , m_printer(std::move(printer))
{
}

QWidget *GuiPlatform::owner() const
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return m_mainWindow.data();
}

std::unique_ptr<PrinterObject> GuiPlatform::PrintDialog(Station &station)
{
    // The printer named on the command line is chosen as the console chooses it, with no dialog.
    if (m_printer)
        return ConsolePlatform(*m_printer).PrintDialog(station);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setCopyCount(1);
    QPrintDialog dialog(printer.get(), owner());
    // No selection. A range of pages is printed as chosen (the printer object leaves the others out);
    // a list of pages would be left to the print system, which a file or a plain queue ignores, so
    // it is not offered.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize
                      | QAbstractPrintDialog::PrintPageRange);
    for (const char *name : {"pagesRadioButton", "pagesLineEdit"})
        if (QWidget *listed = dialog.findChild<QWidget *>(QLatin1String(name)))
            listed->hide();
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return std::make_unique<QtPrinter>(std::move(printer));
}

QString GuiPlatform::SaveFileDialog(Station &, const SaveFileRequest &request)
{
    QFileDialog dialog(owner(), request.title, request.folder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

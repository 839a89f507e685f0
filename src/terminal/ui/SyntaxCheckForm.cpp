/*
 * Builds a fixed-size dialog with three radio buttons and translates between the caller's method
 * number and the position of a button. The constructor checks the button that matches the given
 * method, and method() reads the checked one back after the dialog closes.
 */
#include "terminal/ui/SyntaxCheckForm.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Option index to method, and the options from top to bottom.
constexpr int kMethodOfIndex[3] = {-1, 0, 1};
// Holds option indexes, not methods: None (1) comes first, then serial poll (0), then status
// registers (2).
constexpr int kVisualOrder[3] = {1, 0, 2};
const char *const kCaptions[3] = {
    "&Serial Poll Method (older instruments, e.g. TM5000, 11k)",
    "&None",
    "Status &Registers Method (IEEE 488.2 compatible instruments e.g. TDS's)",
};

} // namespace

SyntaxCheckForm::SyntaxCheckForm(const QString &caption, int method, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("SyntaxCheckForm"));
    setWindowTitle(QStringLiteral("Syntax Check"));
    auto *top = new QVBoxLayout(this);
    Frame1 = new QGroupBox(caption);
    auto *options = new QVBoxLayout(Frame1);
    for (int index : kVisualOrder) {
        auto *button = new QRadioButton(QString::fromLatin1(kCaptions[index]));
        SyntaxCheckMethod[static_cast<size_t>(index)] = button;
        options->addWidget(button);
        // A method other than -1, 0 or 1 checks no button, and method() then returns 0 until one
        // is picked.
        if (kMethodOfIndex[index] == method)
            button->setChecked(true);
    }
    top->addWidget(Frame1);
    Close_Button = new QPushButton(QStringLiteral("&Close"));
    top->addWidget(Close_Button, 0, Qt::AlignRight);
    connect(Close_Button, &QPushButton::clicked, this, &QDialog::accept);
    // Must come last, since the size hint depends on the widgets already laid out.
    setFixedSize(sizeHint());
}

int SyntaxCheckForm::method() const
{
    for (int index = 0; index < 3; ++index)
        if (SyntaxCheckMethod[static_cast<size_t>(index)]->isChecked())
            return kMethodOfIndex[index];
    return 0;
}

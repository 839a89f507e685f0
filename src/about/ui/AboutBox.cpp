#include "about/ui/AboutBox.h"

#include "about/AboutText.h"
#include "about/ui/EmailLabel.h"
#include "core/ui/WindowGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Keeps text that looks like markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

AboutBox::AboutBox(const QString &caption, const QString &versionLine, const QString &closeCaption, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    m_layout = new QVBoxLayout(this);

    Label_VersionDate = plainLabel(versionLine, "Label_VersionDate", this);
    m_layout->addWidget(Label_VersionDate);

    Label_Disclaimer = plainLabel(AuthorCredit(), "Label_Disclaimer", this);
    Label_Disclaimer->setWordWrap(true);
    m_layout->addWidget(Label_Disclaimer);

    lblEmail = new EmailLabel(AuthorEmail(), this);
    lblEmail->setObjectName(QStringLiteral("lblEmail"));
    m_layout->addWidget(lblEmail);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Command_CheckUpdate_en = new QPushButton(QStringLiteral("Check for &Update"), this);
    Command_CheckUpdate_en->setObjectName(QStringLiteral("Command_CheckUpdate_en"));
    // Push buttons in a dialog are auto-default, so with the focus here Enter would start a check;
    // this leaves Enter to the close button.
    Command_CheckUpdate_en->setAutoDefault(false);
    buttons->addWidget(Command_CheckUpdate_en);
    Command_Close = new QPushButton(closeCaption, this);
    Command_Close->setObjectName(QStringLiteral("Command_Close"));
    Command_Close->setDefault(true);
    buttons->addWidget(Command_Close);
    m_layout->addLayout(buttons);
    // The dialog follows the layout's size hint, so it also grows for widgets a derived class adds
    // later.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    // The box is fixed in size: wide enough for the window manager to show its caption whole.
    const QMargins margins = m_layout->contentsMargins();
    // The strut sets a minimum width inside the margins, so they come off first: a caption needing
    // 300 with margins of 11 on each side gives 278.
    m_layout->addStrut(WindowGuard::titleFitWidth(this) - margins.left() - margins.right());

    connect(Command_Close, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutBox::addBodyWidget(QWidget *widget)
{
    // The version line has index 0, so the first body widget goes in at 1 and the next at 2,
    // pushing the credit and all below it down.
    m_layout->insertWidget(m_bodyEnd++, widget);
}

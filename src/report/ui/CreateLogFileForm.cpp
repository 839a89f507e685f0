/*
 * Collects the serial, name, operator and comments of a new log in a modal dialog and hands them
 * back as one request. Typing runs through a chain of signals: the serial is upper-cased and
 * copied into the name, and the name decides whether OK can be pressed. OK stores the fields in
 * m_request and Cancel empties it, so an empty LogName tells the caller that nothing was
 * confirmed. The ID tick has no field of its own in the request: it travels as a "+" before the
 * name, added on OK and taken off again when the form is refilled.
 */
#include "report/ui/CreateLogFileForm.h"

#include "core/MessageFlags.h"
#include "station/MessageBoxApi.h"
#include "core/ui/Twips.h"
#include "core/ui/TextFieldWidth.h"
#include "report/LogFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Field widths in twips, 1440 to the inch: 795 is 53 pixels at 96 dpi, 1935 is 129.
constexpr int kSerialWidthSN = 795;
constexpr int kSerialWidthID = 1935;
// Must agree with kLogFileNameLength in LogFile.h, which is also 18.
constexpr int kNameLength = 18;
constexpr int kFieldWidth = 3615;

// The labels carry access keys that reach their fields (Alt+S, Alt+I, Alt+N, Alt+O, Alt+C).
const QString kSerialLabel = QStringLiteral("&Serial Number: ");
const QString kIdLabel = QStringLiteral("&ID: ");
// The longest entries a field usually gets: a scope's serial and a person's full name.
const QString kUsualSerial = QStringLiteral("B0123456");
const QString kUsualName = QStringLiteral("Maria-Theresa Okafor-Lindqvist");

// True for a press of the main Return key or the keypad's Enter. The type is tested first because
// only a key event may be cast to QKeyEvent.
bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

CreateLogFileForm::CreateLogFileForm(Station &station, QWidget *parent)
    : QDialog(parent)
    , m_station(station)
{
    setObjectName(QStringLiteral("CreateLogFileForm"));
    setWindowTitle(QStringLiteral("Create a Logfile"));
    // A fixed dialog: it closes through its buttons and keeps the size of its fields.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    // Comes first: the lines below use the layout and the widgets it creates.
    createControls();
    // The dialog follows its layout's size hint, so it resizes itself when the ID tick widens the
    // serial field.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setSerialMode(false);
    // The name starts empty, and nameChanged runs only when the text changes, so the first state
    // is set here.
    Button_OK->setEnabled(false);
    Text_SN->setFocus();
}

// Blocks until the dialog closes. Passing an earlier request as typed reopens the form with those
// entries.
Forms::LogFileRequest CreateLogFileForm::run(Station &station, QWidget *parent, const Forms::LogFileRequest &typed)
{
    CreateLogFileForm form(station, parent);
    form.fill(typed);
    form.exec();
    return form.request();
}

void CreateLogFileForm::fill(const Forms::LogFileRequest &typed)
{
    // Without a name there is nothing to restore, and the form stays as the constructor left it.
    if (typed.LogName.isEmpty())
        return;
    QString name = typed.LogName;
    // The mark is removed before the name goes into its field, where it would take one of the 18
    // characters.
    const bool idLabel = name.startsWith(QLatin1Char('+'));
    if (idLabel)
        name.remove(0, 1);
    // In this order: the tick clears the serial, and the serial fills the name.
    Check_ID->setChecked(idLabel);
    Text_SN->setText(typed.LogSerial);
    Text_LogFileName->setText(name);
    Text_OperatorName->setText(typed.LogOperator);
    Text_Comments->setText(typed.LogComments);
    // The name is what was refused: it is where the person types next.
    Text_LogFileName->setFocus();
    Text_LogFileName->selectAll();
}

void CreateLogFileForm::createControls()
{
    Label1 = new QLabel(kSerialLabel, this);
    Text_SN = new QLineEdit(this);
    Label2 = new QLabel(QStringLiteral("Logfile &Name: "), this);
    Text_LogFileName = new QLineEdit(this);
    // The limit also cuts text set by code: a serial of 25 characters fills the name with its
    // first 18.
    Text_LogFileName->setMaxLength(kNameLength);
    Label3 = new QLabel(QStringLiteral("&Operator: "), this);
    Text_OperatorName = new QLineEdit(this);
    Label4 = new QLabel(QStringLiteral("&Comments: "), this);
    Text_Comments = new QLineEdit(this);
    Button_OK = new QPushButton(QStringLiteral("O&K"), this);
    Button_Cancel = new QPushButton(QStringLiteral("C&ancel"), this);
    Check_ID = new QCheckBox(QStringLiteral("I&D instead of S/N"), this);

    Text_SN->setObjectName(QStringLiteral("Text_SN"));
    Text_LogFileName->setObjectName(QStringLiteral("Text_LogFileName"));
    Text_OperatorName->setObjectName(QStringLiteral("Text_OperatorName"));
    Text_Comments->setObjectName(QStringLiteral("Text_Comments"));
    Button_OK->setObjectName(QStringLiteral("Button_OK"));
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    Check_ID->setObjectName(QStringLiteral("Check_ID"));
    for (QLabel *label : {Label1, Label2, Label3, Label4}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Each label names its field for assistive technology.
    Label1->setBuddy(Text_SN);
    Label2->setBuddy(Text_LogFileName);
    Label3->setBuddy(Text_OperatorName);
    Label4->setBuddy(Text_Comments);
    // The fields show what is typed whole in whatever font the screen's dpi gives.
    using Kind = TextFieldWidth::Kind;
    TextFieldWidth::follow(Text_SN, Twips::toPixelsX(kSerialWidthSN, this), Kind::Fixed, kUsualSerial);
    // Half the width is 1807 twips by integer division. The sample is a name of full length in a
    // wide letter.
    TextFieldWidth::follow(Text_LogFileName, Twips::toPixelsX(kFieldWidth / 2, this), Kind::Fixed,
                           QString(kNameLength, QLatin1Char('W')));
    TextFieldWidth::follow(Text_OperatorName, Twips::toPixelsX(kFieldWidth, this), Kind::Minimum, kUsualName);
    TextFieldWidth::follow(Text_Comments, Twips::toPixelsX(kFieldWidth, this), Kind::Minimum, kUsualName);

    // Giving the dialog as parent installs the grid as its layout, which the constructor then
    // fetches with layout().
    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Text_SN, 0, 1, Qt::AlignLeft);
    grid->addWidget(Check_ID, 0, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Text_LogFileName, 1, 1, Qt::AlignLeft);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Text_OperatorName, 2, 1, 1, 2);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(Text_Comments, 3, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button_OK);
    buttons->addWidget(Button_Cancel);
    grid->addLayout(buttons, 4, 0, 1, 3);

    // The tick box comes last although it sits beside the serial, so Tab leads from the serial
    // straight to the name.
    setTabOrder(Text_SN, Text_LogFileName);
    setTabOrder(Text_LogFileName, Text_OperatorName);
    setTabOrder(Text_OperatorName, Text_Comments);
    setTabOrder(Text_Comments, Button_OK);
    setTabOrder(Button_OK, Button_Cancel);
    setTabOrder(Button_Cancel, Check_ID);

    // Enter in a field moves on (see eventFilter); it must never press a button by itself.
    for (QLineEdit *field : {Text_SN, Text_LogFileName, Text_OperatorName, Text_Comments})
        field->installEventFilter(this);

    connect(Text_SN, &QLineEdit::textChanged, this, &CreateLogFileForm::serialChanged);
    connect(Text_LogFileName, &QLineEdit::textChanged, this, &CreateLogFileForm::nameChanged);
    connect(Check_ID, &QCheckBox::toggled, this, &CreateLogFileForm::idToggled);
    connect(Button_OK, &QPushButton::clicked, this, &CreateLogFileForm::okClicked);
    connect(Button_Cancel, &QPushButton::clicked, this, &CreateLogFileForm::reject);
}

// Changes only the label, and with it the access key, and the width; the text is cleared by
// idToggled.
void CreateLogFileForm::setSerialMode(bool idMode)
{
    Label1->setText(idMode ? kIdLabel : kSerialLabel);
    m_serialWidth = idMode ? kSerialWidthID : kSerialWidthSN;
    TextFieldWidth::setDesignWidth(Text_SN, Twips::toPixelsX(m_serialWidth, this));
}

// The name follows every change of the serial, replacing a name typed by hand. For "b01" the inner
// call, made by setText, copies "B01" to the name; the outer call must then return, as its own
// text is still "b01". An ID keeps its case.
void CreateLogFileForm::serialChanged(const QString &text)
{
    if (!Check_ID->isChecked()) {
        const QString upper = UpperCaseSerial(text);
        if (upper != text) {
            // Setting the text comes back here once more with the upper-case text.
            Text_SN->setText(upper);
            Text_SN->setCursorPosition(upper.size());
            return;
        }
    }
    Text_LogFileName->setText(text);
}

void CreateLogFileForm::nameChanged(const QString &text)
{
    Button_OK->setEnabled(!text.isEmpty());
}

// Clearing a filled serial also empties the name through serialChanged, which in turn disables OK.
void CreateLogFileForm::idToggled(bool checked)
{
    setSerialMode(checked);
    Text_SN->clear();
    Text_SN->setFocus();
}

void CreateLogFileForm::okClicked()
{
    const QString serial = Text_SN->text();
    QString name = Text_LogFileName->text();
    // The name is checked without its "+", and a refusal leaves the dialog open with all entries
    // in place.
    if (const QString refusal = CheckLogFileName(name); !refusal.isEmpty()) {
        ShowMessage(m_station, refusal, MessageFlags::Critical, QStringLiteral("Filename Error"));
        return;
    }
    // The mark comes on top of the field's limit, so a name of 18 characters leaves here with 19.
    if (Check_ID->isChecked() && !name.isEmpty())
        name.prepend(QLatin1Char('+'));
    // The values go in by position: serial, name, operator, comments. They are stored before
    // accept() ends the dialog.
    m_request = {serial, name, Text_OperatorName->text(), Text_Comments->text()};
    accept();
}

// Escape arrives here as well as the Cancel button, because QDialog calls this virtual method for
// it.
void CreateLogFileForm::reject()
{
    m_request = {};
    QDialog::reject();
}

// The field order for Enter. After the comments it is OK, or Cancel while OK is disabled and
// cannot take the focus; null means the object is not one of the four fields.
QWidget *CreateLogFileForm::nextAfterEnter(QObject *field) const
{
    if (field == Text_SN)
        return Text_LogFileName;
    if (field == Text_LogFileName)
        return Text_OperatorName;
    if (field == Text_OperatorName)
        return Text_Comments;
    if (field == Text_Comments)
        return Button_OK->isEnabled() ? static_cast<QWidget *>(Button_OK) : Button_Cancel;
    return nullptr;
}

// Returning true consumes the key, so it never reaches QDialog, which would press the default
// button. Everything else takes the normal path.
bool CreateLogFileForm::eventFilter(QObject *watched, QEvent *event)
{
    if (isEnter(event)) {
        if (QWidget *next = nextAfterEnter(watched)) {
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

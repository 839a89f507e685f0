#include "report/ui/CreateLogFileForm.h"
#include "report/ui/OpenLogFileForm.h"
#include "support/SimStation.h"
#include "station/TestState.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

void sendKey(QWidget *target, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void typeText(QLineEdit *field, const QString &text)
{
    field->setFocus();
    for (const QChar c : text)
        sendKey(field, Qt::Key_unknown, QString(c));
}

void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QApplication::processEvents();
}

class CreateLogFileFormTest : public ::testing::Test
{
protected:
    void SetUp() override { showActive(m_form); }

    SimStation m_sim;
    CreateLogFileForm m_form{m_sim.station()};
};

TEST_F(CreateLogFileFormTest, SerialNumberIsUpperCasedAndBecomesTheName)
{
    EXPECT_EQ(m_form.windowTitle(), QStringLiteral("Create a Logfile"));
    EXPECT_EQ(m_form.Label1->text().remove(QLatin1Char('&')), QStringLiteral("Serial Number: "));
    EXPECT_EQ(m_form.serialWidth(), 795);
    EXPECT_FALSE(m_form.Button_OK->isEnabled());

    typeText(m_form.Text_SN, QStringLiteral("b01x"));
    EXPECT_EQ(m_form.Text_SN->text(), QStringLiteral("B01X"));
    EXPECT_EQ(m_form.Text_SN->cursorPosition(), 4);
    EXPECT_EQ(m_form.Text_LogFileName->text(), QStringLiteral("B01X"));
    EXPECT_TRUE(m_form.Button_OK->isEnabled());

    // The name holds 18 characters at most.
    typeText(m_form.Text_SN, QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(m_form.Text_SN->text(), QStringLiteral("B01XABCDEFGHIJKLMNOP"));
    EXPECT_EQ(m_form.Text_LogFileName->text(), QStringLiteral("B01XABCDEFGHIJKLMN"));

    m_form.Text_LogFileName->clear();
    EXPECT_FALSE(m_form.Button_OK->isEnabled());
}

TEST_F(CreateLogFileFormTest, EachFieldIsNamedByItsLabelAndShowsItsTextWhole)
{
    const QList<std::pair<QLabel *, QLineEdit *>> pairs{{m_form.Label1, m_form.Text_SN},
                                                        {m_form.Label2, m_form.Text_LogFileName},
                                                        {m_form.Label3, m_form.Text_OperatorName},
                                                        {m_form.Label4, m_form.Text_Comments}};
    for (const auto &[label, field] : pairs) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_EQ(label->buddy(), field);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString(label->text()).remove(QLatin1Char('&')));
    }
    // A serial, and a comment longer than the field's design: each fits, and the dialog grows with it.
    const int designWidth = m_form.width();
    typeText(m_form.Text_SN, QStringLiteral("B012345"));
    m_form.Text_Comments->setText(
        QStringLiteral("Yearly verification after the CH 2 attenuator was replaced; offsets checked"));
    QApplication::processEvents();
    for (QLineEdit *field : {m_form.Text_SN, m_form.Text_Comments}) {
        SCOPED_TRACE(field->text().toStdString());
        EXPECT_GE(field->contentsRect().width(), field->fontMetrics().horizontalAdvance(field->text()));
    }
    EXPECT_GT(m_form.width(), designWidth);
}

TEST_F(CreateLogFileFormTest, IdentifierKeepsItsCaseAndMarksTheName)
{
    typeText(m_form.Text_SN, QStringLiteral("x1"));
    m_form.Check_ID->click();
    EXPECT_EQ(m_form.Label1->text().remove(QLatin1Char('&')), QStringLiteral("ID: "));
    EXPECT_EQ(m_form.serialWidth(), 1935);
    EXPECT_TRUE(m_form.Text_SN->text().isEmpty());
    EXPECT_TRUE(m_form.Text_LogFileName->text().isEmpty());
    EXPECT_FALSE(m_form.Button_OK->isEnabled());
    EXPECT_EQ(m_form.focusWidget(), m_form.Text_SN);

    typeText(m_form.Text_SN, QStringLiteral("bench7"));
    EXPECT_EQ(m_form.Text_SN->text(), QStringLiteral("bench7"));
    typeText(m_form.Text_OperatorName, QStringLiteral("Ann"));
    typeText(m_form.Text_Comments, QStringLiteral("after repair"));
    m_form.Button_OK->click();

    EXPECT_EQ(m_form.result(), QDialog::Accepted);
    const Forms::LogFileRequest &request = m_form.request();
    EXPECT_EQ(request.LogSerial, QStringLiteral("bench7"));
    EXPECT_EQ(request.LogName, QStringLiteral("+bench7"));
    EXPECT_EQ(request.LogOperator, QStringLiteral("Ann"));
    EXPECT_EQ(request.LogComments, QStringLiteral("after repair"));
}

TEST_F(CreateLogFileFormTest, UntickingReturnsToSerialNumber)
{
    m_form.Check_ID->click();
    typeText(m_form.Text_SN, QStringLiteral("id"));
    m_form.Check_ID->click();
    EXPECT_EQ(m_form.Label1->text().remove(QLatin1Char('&')), QStringLiteral("Serial Number: "));
    EXPECT_EQ(m_form.serialWidth(), 795);
    EXPECT_TRUE(m_form.Text_SN->text().isEmpty());
    typeText(m_form.Text_SN, QStringLiteral("id"));
    EXPECT_EQ(m_form.Text_LogFileName->text(), QStringLiteral("ID"));
}

TEST_F(CreateLogFileFormTest, EnterMovesToTheNextFieldAndNeverCloses)
{
    struct Case
    {
        QLineEdit *from;
        bool withName;
        QWidget *to;
    };
    const Case cases[] = {
        {m_form.Text_SN, false, m_form.Text_LogFileName},
        {m_form.Text_LogFileName, false, m_form.Text_OperatorName},
        {m_form.Text_OperatorName, false, m_form.Text_Comments},
        {m_form.Text_Comments, false, m_form.Button_Cancel},
        {m_form.Text_Comments, true, m_form.Button_OK},
    };
    for (const Case &c : cases) {
        m_form.Text_LogFileName->setText(c.withName ? QStringLiteral("N1") : QString());
        c.from->setFocus();
        sendKey(c.from, Qt::Key_Return);
        EXPECT_EQ(m_form.focusWidget(), c.to) << c.from->objectName().toStdString();
        EXPECT_TRUE(m_form.isVisible());
    }
    // Enter on the focused OK button takes the dialog's answer.
    sendKey(m_form.Button_OK, Qt::Key_Return);
    EXPECT_EQ(m_form.result(), QDialog::Accepted);
    EXPECT_EQ(m_form.request().LogName, QStringLiteral("N1"));
}

TEST_F(CreateLogFileFormTest, IllegalNameIsRefusedAndTheDialogStays)
{
    struct Case
    {
        QString name;
        QString message;
    };
    const Case cases[] = {
        {"RUN.1", "Logfile Name must be without extension."},
        {"a/b", "Logfile Name contains illegal character: /."},
        {"a|b", "Logfile Name contains illegal character: |."},
    };
    ScriptedOperator &op = m_sim.op();
    for (const Case &c : cases) {
        m_form.Text_LogFileName->setText(c.name);
        m_form.Button_OK->click();
        ASSERT_FALSE(op.questions().isEmpty());
        EXPECT_EQ(op.questions().last().text, c.message);
        EXPECT_EQ(op.questions().last().title, QStringLiteral("Filename Error"));
        EXPECT_EQ(op.questions().last().flags, 16);
        EXPECT_TRUE(m_form.isVisible());
        EXPECT_TRUE(m_form.request().LogName.isEmpty());
    }
    m_form.Text_LogFileName->setText(QStringLiteral("RUN1"));
    m_form.Button_OK->click();
    EXPECT_EQ(m_form.result(), QDialog::Accepted);
    EXPECT_EQ(m_form.request().LogName, QStringLiteral("RUN1"));
}

TEST_F(CreateLogFileFormTest, CancelAndEscapeHandBackNothing)
{
    for (bool escape : {false, true}) {
        CreateLogFileForm form(m_sim.station());
        showActive(form);
        typeText(form.Text_SN, QStringLiteral("s1"));
        typeText(form.Text_OperatorName, QStringLiteral("op"));
        if (escape)
            sendKey(form.Text_OperatorName, Qt::Key_Escape);
        else
            form.Button_Cancel->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_FALSE(form.isVisible());
        const Forms::LogFileRequest &request = form.request();
        EXPECT_TRUE(request.LogSerial.isEmpty() && request.LogName.isEmpty() && request.LogOperator.isEmpty()
                    && request.LogComments.isEmpty());
    }
}

class OpenLogFileFormTest : public ::testing::Test
{
protected:
    void touch(const QString &name)
    {
        QFile file(QDir(m_folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    void click(OpenLogFileForm &form, int row, bool twice)
    {
        QListWidget *list = form.LogFileList;
        const QPoint at = list->visualItemRect(list->item(row)).center();
        const auto send = [&](QEvent::Type type) {
            QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &event);
        };
        send(QEvent::MouseButtonPress);
        send(QEvent::MouseButtonRelease);
        if (twice) {
            send(QEvent::MouseButtonDblClick);
            send(QEvent::MouseButtonRelease);
        }
    }

    QStringList listed(const OpenLogFileForm &form) const
    {
        QStringList names;
        for (int i = 0; i < form.LogFileList->count(); ++i)
            names.append(form.LogFileList->item(i)->text());
        return names;
    }

    SimStation m_sim;
    QTemporaryDir m_folder;
};

TEST_F(OpenLogFileFormTest, ListsLogsAndOpensTheOneClicked)
{
    for (const char *name : {"b.log", "a.log", "notes.txt", "UPPER.LOG", "c.log.bak"})
        touch(QString::fromLatin1(name));
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("dir.log")));

    OpenLogFileForm form(m_sim.station(), m_folder.path());
    showActive(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Open Log File"));
    EXPECT_EQ(listed(form), QStringList({"a.log", "b.log"}));
    EXPECT_FALSE(form.OpenFileButton->isEnabled());

    click(form, 1, false);
    EXPECT_TRUE(form.OpenFileButton->isEnabled());
    EXPECT_TRUE(form.isVisible());
    form.OpenFileButton->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.chosenName(), QStringLiteral("b"));
    EXPECT_FALSE(m_sim.station().tests.TestAborted);
}

TEST_F(OpenLogFileFormTest, DoubleClickOpensAtOnce)
{
    touch(QStringLiteral("run 1.log"));
    OpenLogFileForm form(m_sim.station(), m_folder.path());
    showActive(form);
    click(form, 0, true);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.chosenName(), QStringLiteral("run 1"));
}

TEST_F(OpenLogFileFormTest, CancelSetsTestAbortedAndEmptyFolderListsNothing)
{
    for (bool escape : {false, true}) {
        m_sim.station().tests.TestAborted = false;
        OpenLogFileForm form(m_sim.station(), m_folder.path());
        showActive(form);
        EXPECT_EQ(form.LogFileList->count(), 0);
        EXPECT_FALSE(form.OpenFileButton->isEnabled());
        if (escape)
            sendKey(form.LogFileList, Qt::Key_Escape);
        else
            form.CancelButton->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_TRUE(form.chosenName().isEmpty());
        EXPECT_TRUE(m_sim.station().tests.TestAborted);
    }
}

} // namespace

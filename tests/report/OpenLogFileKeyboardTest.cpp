// "Open Log File" by keyboard and screen reader: its list named, every control reached by Tab, a log
// chosen with the arrow keys and opened with Enter.
#include "report/ui/OpenLogFileForm.h"
#include "support/KeyboardAndNames.h"
#include "support/SimStation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

void pressKey(QWidget *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::processEvents();
}

TEST(OpenLogFileKeyboard, NamedReachedAndOpenedByKeys)
{
    SimStation sim;
    QTemporaryDir folder;
    for (const char *name : {"a.log", "b.log"}) {
        QFile file(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    OpenLogFileForm form(sim.station(), folder.path());
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(KeyboardAndNames::unnamedControls(&form).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(KeyboardAndNames::unreachedByTab(&form).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(KeyboardAndNames::accessibleName(form.LogFileList), QStringLiteral("Log Files"));

    // Reaching the list chooses nothing yet; an arrow key does, as a click does.
    form.LogFileList->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(form.OpenFileButton->isEnabled());
    pressKey(form.LogFileList, Qt::Key_Down);
    EXPECT_TRUE(form.OpenFileButton->isEnabled());
    pressKey(form.LogFileList, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.chosenName(), form.LogFileList->currentItem()->text().chopped(4));
}

} // namespace

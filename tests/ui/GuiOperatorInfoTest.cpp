/*
 * Drives the note window that GuiOperator manages: a non-empty text opens it or reuses the open
 * one, and an empty text removes it. No event loop runs in these tests, so the form has to be laid
 * out, placed and destroyed within the calls themselves. The pointer from infoForm() is compared
 * with the real widgets to show that both agree.
 */
#include "core/ui/AutoSizeLabel.h"
#include "program/ui/GuiOperator.h"
#include "program/ui/InfoForm.h"
#include "core/ui/Twips.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

namespace {

// Hidden top-level widgets are counted too, so 0 means the form is destroyed and not merely out of
// sight.
int openInfoForms()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<InfoForm *>(widget))
            ++count;
    return count;
}

TEST(GuiOperatorInfoTest, PlusExtendsTheOneWindowAndEmptyClosesIt)
{
    GuiOperator op;
    op.info("");
    EXPECT_EQ(op.infoForm(), nullptr);
    EXPECT_EQ(openInfoForms(), 0);

    op.info("Please wait while the program shuts down.");
    InfoForm *form = op.infoForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    const int oneLine = form->InfoText->heightTwips();

    // The plus is dropped and the rest starts a new line below the old text, hence twice the label
    // height.
    op.info("+Resetting the instruments.");
    EXPECT_EQ(op.infoForm(), form);
    EXPECT_EQ(openInfoForms(), 1);
    EXPECT_EQ(form->text(), "Please wait while the program shuts down.\nResetting the instruments.");
    EXPECT_EQ(form->InfoText->heightTwips(), 2 * oneLine);

    op.info("Another note");
    EXPECT_EQ(op.infoForm(), form);
    EXPECT_EQ(form->text(), "Another note");

    op.info("");
    EXPECT_EQ(op.infoForm(), nullptr);
    EXPECT_EQ(openInfoForms(), 0);
    op.info("");
    EXPECT_EQ(openInfoForms(), 0);
}

TEST(GuiOperatorInfoTest, FirstNoteWithPlusIsShownToo)
{
    GuiOperator op;
    op.info("+Reading the correction files.");
    ASSERT_NE(op.infoForm(), nullptr);
    EXPECT_TRUE(op.infoForm()->isVisible());
    EXPECT_EQ(op.infoForm()->text(), "\nReading the correction files.");
}

TEST(GuiOperatorInfoTest, WindowFitsTheTextAndCentresOverTheMainWindow)
{
    QWidget main;
    main.setGeometry(50, 80, 900, 700);
    main.show();
    GuiOperator op;
    op.setMainWindow(&main);
    op.info("Please wait.\nStill working on it.");
    const InfoForm *form = op.infoForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->InfoText->leftTwips(), 300);
    EXPECT_EQ(form->InfoText->topTwips(), 120);
    // 675 is the left 300 plus 375 on the right; 315 is the top 120 plus 195 below.
    EXPECT_EQ(form->formWidth(), form->InfoText->widthTwips() + 675);
    EXPECT_EQ(form->formHeight(), form->InfoText->heightTwips() + 315);
    EXPECT_EQ(form->size(), Twips::toPixels(QSize(form->formWidth(), form->formHeight()), form));
    const QRect area = main.frameGeometry();
    EXPECT_EQ(form->pos(), QPoint(area.x() + (area.width() - form->width()) / 2,
                                  area.y() + (area.height() - form->height()) / 2));
}

TEST(GuiOperatorInfoTest, ClosingTheMainWindowFirstLeavesNothingDangling)
{
    GuiOperator op;
    {
        // This window is destroyed at the end of the block, before the operator. The form must be
        // gone with it, and a later note must open without it.
        QWidget main;
        main.show();
        op.setMainWindow(&main);
        op.info("Working");
        ASSERT_NE(op.infoForm(), nullptr);
    }
    EXPECT_EQ(op.infoForm(), nullptr);
    op.info("Again");
    EXPECT_NE(op.infoForm(), nullptr);
}

} // namespace

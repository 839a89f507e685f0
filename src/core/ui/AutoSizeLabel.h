#pragma once

#include <QLabel>
#include <QString>

class QWidget;

// A label that sizes itself to its caption, as a form label with auto-size does: as wide as its longest
// line and one line height per line. Position and size are kept in twips; the pixel geometry follows.
class AutoSizeLabel : public QLabel
{
    Q_OBJECT

public:
    // The design height of one line of the 8 pt dialog font.
    static constexpr int kLineHeight = 195;

    explicit AutoSizeLabel(QWidget *parent = nullptr);

    // Takes the caption (lines separated by LF or CR LF) and sizes the label to it.
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }

    // The largest size the label may take (0: no limit). A longer line wraps at its blanks, or
    // anywhere in a word longer than the width; lines beyond the height are left out, the last
    // shown line ending in an ellipsis. Set before the caption.
    void setMaxSizeTwips(int width, int height);

    void moveTwips(int left, int top);
    void setWidthTwips(int width);

    int leftTwips() const { return m_left; }
    int topTwips() const { return m_top; }
    int widthTwips() const { return m_width; }
    int heightTwips() const { return m_height; }

private:
    void autoSize();
    void place();

    QString m_caption;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = kLineHeight;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
};

#pragma once

#include "strivel/StrivelApi.h"

#include <QWidget>

#include <array>

class QPaintEvent;
class QResizeEvent;

// The etched separator: two one-pixel lines across the middle of the control, horizontal or vertical,
// on an opaque or transparent background. Its size is held in twips (single precision, never rounded);
// the widget's pixel size follows it.
class LineSeparator final : public QWidget, public Strivel::LineSeparatorControl
{
public:
    explicit LineSeparator(QWidget *parent = nullptr);
    ~LineSeparator() override;

    QWidget *widget() override { return this; }

    uint32_t BackColor() const override { return m_backColor; }
    Strivel::HResult setBackColor(uint32_t NewBackColor) override;
    int32_t Direction() const override { return m_direction; }
    void setDirection(int32_t NewDirection) override;

    Strivel::HResult ReadProperties(Strivel::PropertyBag &bag) override;
    Strivel::HResult WriteProperties(Strivel::PropertyBag &bag) override;

    void setExtent(float width, float height) override;
    float extentWidth() const override { return m_width; }
    float extentHeight() const override { return m_height; }
    Strivel::LinePoints line(int index) const override;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct StoredProperty;
    static const std::array<StoredProperty, 3> &storedSet();

    Strivel::HResult setBackStyle(int32_t value);
    void setHeightTwips(float height);
    void setWidthTwips(float width);
    QSize pixelSize() const;
    void applySize();
    void UserControl_Resize();

    int32_t m_direction = Strivel::Horizontal;
    uint32_t m_backColor = 0x8000000Fu;
    int16_t m_backStyle = Strivel::Opaque;
    float m_width = 1650.0f;
    float m_height = 405.0f;
    Strivel::LinePoints m_line1{0, 0, 0, 0};
    Strivel::LinePoints m_line2{0, 0, 0, 0};
    bool m_sizing = false;
};

#pragma once

class QWidget;

// Names for the parts Qt makes of its own and leaves without one, given when they show: a scroll bar is
// named after the view it scrolls ("Results, vertical scroll bar"), an item view's cell editor after
// the view and the column it edits ("Reference standards, editing Serial").
namespace AccessibleNames {

// Names the widget if it is such a part and has no name yet.
void nameIfUnnamed(QWidget *widget);

} // namespace AccessibleNames

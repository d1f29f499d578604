import QtQuick 2.15
import QtQuick.Controls 1.4

// The scroll view of the widget library: Qt Quick Controls 1's ScrollView
// styled by CScrollViewStyle.
ScrollView {
    id: scrollView

    // Fixed length of the scroll handle; 0 lets the view compute it.
    property int handleHeight: 0
    property int scrollBarSize: 14
    property bool showArrows: false

    style: CScrollViewStyle {
        handleHeight: scrollView.handleHeight
        barSize: scrollView.scrollBarSize
        showArrows: scrollView.showArrows
    }
}

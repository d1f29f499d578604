import "qrc:/Element/Element"
import QtQuick 2.15

// Scroll view of the pages: 14-pixel bars, optional arrows, optional
// drag-to-scroll (pressMove), and an optional fixed handle length (0: computed).
CScrollView {
    id: view

    property bool pressMove: false
    property int tmpHandleHeight: 0
    property bool arrowsOn: false

    handleHeight: tmpHandleHeight
    showArrows: arrowsOn

    Component.onCompleted: flickableItem.interactive = Qt.binding(function () { return view.pressMove })
}

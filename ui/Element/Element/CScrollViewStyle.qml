import QtQuick 2.15
import QtQuick.Controls.Styles 1.4

// Flat dark scroll bars. handleHeight, when not 0, is the length of the
// handle; otherwise the view sizes it by the visible part of the content.
ScrollViewStyle {
    id: style

    property int handleHeight: 0
    property int barSize: 14
    property bool showArrows: false

    transientScrollBars: false
    minimumHandleLength: handleHeight > 0 ? handleHeight : 30
    handleOverlap: 0

    frame: Item {}
    corner: Item {}

    scrollBarBackground: Rectangle {
        implicitWidth: style.barSize
        implicitHeight: style.barSize
        color: "#1A1C1E"
        radius: style.barSize / 2
    }

    handle: Item {
        implicitWidth: style.barSize
        implicitHeight: style.barSize
        Rectangle {
            readonly property bool fixed: style.handleHeight > 0
            anchors.centerIn: parent
            width: styleData.horizontal && fixed ? style.handleHeight : parent.width
            height: !styleData.horizontal && fixed ? style.handleHeight : parent.height
            radius: style.barSize / 2
            color: styleData.pressed ? "#00B578" : "#6B7075"
        }
    }

    incrementControl: Item {
        implicitWidth: style.showArrows ? style.barSize : 0
        implicitHeight: style.showArrows ? style.barSize : 0
        Image {
            anchors.fill: parent
            visible: style.showArrows
            source: "qrc:/pic/pic/control/arrow_down.png"
            rotation: styleData.horizontal ? -90 : 0
        }
    }

    decrementControl: Item {
        implicitWidth: style.showArrows ? style.barSize : 0
        implicitHeight: style.showArrows ? style.barSize : 0
        Image {
            anchors.fill: parent
            visible: style.showArrows
            source: "qrc:/pic/pic/control/arrow_up.png"
            rotation: styleData.horizontal ? -90 : 0
        }
    }
}

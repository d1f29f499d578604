import QtQuick 2.15

// A rectangle the operator can drag, resize at its borders (a grip of
// gripSize pixels, the size held within minW..maxW and minH..maxH) and turn
// by 90 degrees with a right click. The lock switches all of that off.
Rectangle {
    id: rect

    property real minW: 20
    property real maxW: parent ? parent.width : 1920
    property real minH: 20
    property real maxH: parent ? parent.height : 1080
    property int gripSize: 20
    property bool isLock: false

    color: "transparent"

    function f_clamp(v, low, high) {
        return Math.max(low, Math.min(high, v))
    }

    MouseArea {
        id: operate
        objectName: "operateArea"
        anchors.fill: parent
        enabled: !rect.isLock
        acceptedButtons: Qt.LeftButton | Qt.RightButton

        // What the press took: the borders under it (none: the whole
        // rectangle moves), where it was and the rectangle then.
        property var grip: null
        property point start
        property rect from

        onPressed: {
            if (mouse.button === Qt.RightButton) {
                rect.rotation = (rect.rotation + 90) % 360
                grip = null
                return
            }
            var g = rect.gripSize
            grip = {"left": mouse.x < g, "right": mouse.x > rect.width - g, "top": mouse.y < g,
                    "bottom": mouse.y > rect.height - g}
            start = mapToItem(rect.parent, mouse.x, mouse.y)
            from = Qt.rect(rect.x, rect.y, rect.width, rect.height)
        }
        onPositionChanged: {
            if (!grip)
                return
            var p = mapToItem(rect.parent, mouse.x, mouse.y)
            var dx = p.x - start.x, dy = p.y - start.y
            if (!grip.left && !grip.right && !grip.top && !grip.bottom) {
                rect.x = from.x + dx
                rect.y = from.y + dy
                return
            }
            if (grip.right)
                rect.width = rect.f_clamp(from.width + dx, rect.minW, rect.maxW)
            if (grip.left) {
                var w = rect.f_clamp(from.width - dx, rect.minW, rect.maxW)
                rect.x = from.x + from.width - w
                rect.width = w
            }
            if (grip.bottom)
                rect.height = rect.f_clamp(from.height + dy, rect.minH, rect.maxH)
            if (grip.top) {
                var h = rect.f_clamp(from.height - dy, rect.minH, rect.maxH)
                rect.y = from.y + from.height - h
                rect.height = h
            }
        }
        onReleased: grip = null
    }
}

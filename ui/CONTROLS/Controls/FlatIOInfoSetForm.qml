import QtQuick 2.15

// Base of the setting pages: swallows the mouse wheel; shared sizes.
Rectangle {
    readonly property int btnRadius: 10
    readonly property int btnTextSize: 40
    readonly property int sliderHeight: 12
    readonly property int sliderWidth: 102

    color: "transparent"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: wheel.accepted = true
    }
}

import QtQuick 2.15
import QtQuick.Window 2.15

// Drop-down list of texts (cusmodel), opening below the field or above it
// when there is no room, at most maxShowHeight tall. Entries whose enmodel
// flag dataEn is false, and the entry named disableText, cannot be chosen.
Rectangle {
    id: combo

    property var cusmodel: []
    property var enmodel: []
    property string disableText: ""
    property int currentIndex: 0
    property real maxShowHeight: 3 * height
    property bool isOpen: false

    signal selectIndexChange(int index)
    signal pressChanged(bool pressed)

    width: 300
    height: 80
    radius: 10
    color: "#FF303437"

    function f_enabled(index) {
        if (index < 0 || index >= cusmodel.length)
            return false
        if (enmodel.length > index && enmodel[index] && enmodel[index].dataEn === false)
            return false
        return cusmodel[index] !== disableText
    }

    function f_choose(index) {
        if (!f_enabled(index))
            return
        isOpen = false
        if (index !== currentIndex)
            currentIndex = index
        selectIndexChange(index)
    }

    FlatText {
        anchors.fill: parent
        anchors.leftMargin: 16
        text: combo.cusmodel.length > combo.currentIndex ? combo.cusmodel[combo.currentIndex] : ""
    }

    MouseArea {
        anchors.fill: parent
        onPressedChanged: combo.pressChanged(pressed)
        onClicked: combo.isOpen = !combo.isOpen
    }

    Rectangle {
        id: dropDown
        objectName: "dropDown"
        visible: combo.isOpen
        z: 10
        width: combo.width
        height: Math.min(combo.maxShowHeight, list.contentHeight)
        readonly property bool above: {
            var window = combo.Window.window
            if (!window)
                return false
            var bottom = combo.mapToItem(null, 0, combo.height).y + height
            return bottom > window.height
        }
        y: above ? -height : combo.height
        color: "#FF23292B"
        clip: true
        ListView {
            id: list
            anchors.fill: parent
            model: combo.cusmodel
            delegate: Rectangle {
                width: list.width
                height: combo.height
                color: index === combo.currentIndex ? "#FF00B578" : "transparent"
                FlatText {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    text: modelData
                    color: combo.f_enabled(index) ? "white" : "#666666"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: combo.f_choose(index)
                }
            }
        }
    }
}

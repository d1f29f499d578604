import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// One numbered row of the output pages: number, text, an optional value text
// with ">", a green ring when marked; a touch reports clicked().
FlatRectangle {
    id: row

    property int number: 1
    property string text: ""
    property string valueText: ""
    property bool showArrow: false
    property bool marked: false
    property alias textColor: label.color
    default property alias extra: extraArea.data

    signal clicked()

    width: 748
    height: 110
    radius: 10
    color: touch.pressed ? "#FF3A4244" : "#FF23292B"
    border.width: marked ? 4 : 0
    border.color: "#FF00B578"

    FlatText {
        x: 24
        width: 60
        height: parent.height
        text: row.number
        color: "#a0a0a4"
    }
    FlatText {
        id: label
        x: 90
        width: parent.width - 360
        height: parent.height
        text: row.text
    }
    FlatText {
        visible: row.valueText !== ""
        anchors.right: parent.right
        anchors.rightMargin: row.showArrow ? 70 : 30
        width: 300
        height: parent.height
        horizontalAlignment: Text.AlignRight
        text: row.valueText
    }
    FlatText {
        visible: row.showArrow
        anchors.right: parent.right
        anchors.rightMargin: 30
        height: parent.height
        text: ">"
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        onClicked: row.clicked()
    }
    Item {
        id: extraArea
        anchors.fill: parent
    }

    function f_dealItemClicked() {
        row.clicked()
    }
}

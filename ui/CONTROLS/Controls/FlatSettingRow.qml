import QtQuick 2.15

// One numbered row of a settings page: number, name and a value on the right.
FlatRectangle {
    id: row

    property int number: 1
    property string name: ""
    property string valueText: ""
    signal clicked
    signal pressAndHold

    width: parent ? parent.width : 0
    height: 110
    radius: 10
    color: touch.pressed ? "#FF3A4244" : "#FF23292B"

    FlatText {
        x: 24
        width: 60
        height: parent.height
        text: row.number
        color: "#a0a0a4"
    }
    FlatText {
        x: 100
        width: 300
        height: parent.height
        horizontalAlignment: Text.AlignLeft
        text: row.name
    }
    FlatText {
        objectName: "rowValue"
        x: parent.width - 430
        width: 400
        height: parent.height
        horizontalAlignment: Text.AlignRight
        text: row.valueText
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        onClicked: row.clicked()
        onPressAndHold: row.pressAndHold()
    }
}

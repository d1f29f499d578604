import QtQuick 2.15

// Colour picker: twelve preset colours, a hue bar whose touched pixel gives
// the colour as "#" and six upper-case hexadecimal digits, the current
// colour and Confirm.
Rectangle {
    id: picker

    property string currentColor: "#E04B42"
    readonly property var presets: ["#E04B42", "#D136AB", "#FF8F1F", "#FFC300", "#35D843", "#00B578",
                                    "#07B9B9", "#9BEEA3", "#3662EC", "#3992C7", "#8A38F5", "#6D79E9"]

    signal show()
    signal closed()
    signal confirmed(string color)

    width: 900
    height: 700
    radius: 16
    color: "#303437"
    visible: false

    function f_show(colour) {
        if (colour)
            currentColor = colour
        visible = true
        show()
    }

    function f_close() {
        visible = false
        closed()
    }

    function f_hex(v) {
        var h = Math.round(Math.max(0, Math.min(255, v))).toString(16).toUpperCase()
        return h.length < 2 ? "0" + h : h
    }

    // The colour at a position 0..1 of the hue bar (full saturation and value).
    function f_hueColor(position) {
        var h = Math.max(0, Math.min(0.999999, position)) * 6
        var i = Math.floor(h), f = h - i
        var rgb = [[1, f, 0], [1 - f, 1, 0], [0, 1, f], [0, 1 - f, 1], [f, 0, 1], [1, 0, 1 - f]][i]
        return "#" + f_hex(rgb[0] * 255) + f_hex(rgb[1] * 255) + f_hex(rgb[2] * 255)
    }

    FlatText {
        x: 40
        width: parent.width - 80
        height: 100
        horizontalAlignment: Text.AlignHCenter
        text: qsTr("Color Select")
        font.pixelSize: 40
    }

    Grid {
        x: 40
        y: 110
        columns: 6
        spacing: 20
        Repeater {
            model: picker.presets
            Rectangle {
                width: 116
                height: 80
                radius: 8
                color: modelData
                border.width: picker.currentColor === modelData ? 4 : 0
                border.color: "white"
                MouseArea {
                    anchors.fill: parent
                    onClicked: picker.currentColor = modelData
                }
            }
        }
    }

    FlatText {
        x: 40
        y: 330
        text: qsTr("HTML :")
    }

    Rectangle {
        id: hueBar
        objectName: "hueBar"
        x: 200
        y: 320
        width: parent.width - 240
        height: 60
        radius: 8
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0 / 6; color: "#FF0000" }
            GradientStop { position: 1 / 6; color: "#FFFF00" }
            GradientStop { position: 2 / 6; color: "#00FF00" }
            GradientStop { position: 3 / 6; color: "#00FFFF" }
            GradientStop { position: 4 / 6; color: "#0000FF" }
            GradientStop { position: 5 / 6; color: "#FF00FF" }
            GradientStop { position: 6 / 6; color: "#FF0000" }
        }
        MouseArea {
            anchors.fill: parent
            onPressed: picker.currentColor = picker.f_hueColor(mouse.x / width)
            onPositionChanged: picker.currentColor = picker.f_hueColor(mouse.x / width)
        }
    }

    FlatText {
        x: 40
        y: 430
        text: qsTr("Current Color")
    }
    Rectangle {
        x: 300
        y: 420
        width: 200
        height: 80
        radius: 8
        color: picker.currentColor
    }
    FlatText {
        objectName: "colorText"
        x: 520
        y: 430
        text: picker.currentColor
    }

    FlatButton {
        x: (parent.width - width) / 2
        y: parent.height - height - 30
        width: 300
        height: 90
        butText: qsTr("Confirm")
        textColor: "#00B578"
        onClick: {
            picker.visible = false
            picker.confirmed(picker.currentColor)
        }
    }
}

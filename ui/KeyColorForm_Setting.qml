import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// The panel key colour page: a drawing of the panel whose keys show the
// colours the device reports; a touched key takes a colour from the picker,
// and the slider sets the keys' brightness.
FlatBgForm {
    id: form
    objectName: "KeyColorForm_Setting"

    anchors.fill: parent
    visible: true
    // The keys drawn: the HDMI group (33-36), the layer keys (1-6), F1-F8 (19-26).
    readonly property var hdmiKeys: [33, 34, 35, 36]
    readonly property var layerKeys: [1, 2, 3, 4, 5, 6]
    readonly property var numberKeys: [19, 20, 21, 22, 23, 24, 25, 26]
    property var keyColours: ({})
    property int brightness: 50
    property int editedKey: -1

    Component.onCompleted: kvuiproc.uiprocDealKeyBoard.getButtonColor(255)

    Connections {
        target: kvuiproc.uiprocDealKeyBoard
        function onUpdateButtonInfoList(list) { form.f_takeList(list) }
    }

    function f_pair(text) {
        text = String(text || "0")
        return (text.length < 2 ? "0" + text : text).toUpperCase()
    }

    // Entry 0 the brightness; entries 4k+2..4k+4 red, green, blue of key k;
    // every entry is hexadecimal text, as the device's block is written out.
    function f_takeList(list) {
        if (!list || list.length < 1)
            return
        var b = parseInt(list[0], 16)
        if (!isNaN(b))
            brightness = Math.max(0, Math.min(100, b))
        var colours = {}
        var keys = hdmiKeys.concat(layerKeys, numberKeys)
        for (var i = 0; i < keys.length; ++i) {
            var k = keys[i]
            if (4 * k + 4 < list.length)
                colours[k] = "#" + f_pair(list[4 * k + 2]) + f_pair(list[4 * k + 3]) + f_pair(list[4 * k + 4])
        }
        keyColours = colours
    }

    function f_keyTouched(key) {
        editedKey = key
        picker.f_show(keyColours[key] || "#FFFFFF")
    }

    function f_colourConfirmed(colour) {
        if (editedKey < 0)
            return
        var colours = Object.assign({}, keyColours)
        colours[editedKey] = colour
        keyColours = colours
        kvuiproc.uiprocDealKeyBoard.setButtonColorByIndex(editedKey, colour)
        picker.f_close()
    }

    Rectangle {
        anchors.fill: parent
        color: "#FF0F0F0F"
    }

    Image {
        id: back
        x: 60
        y: 220
        source: "qrc:/pic/pic/colorKeyBack.png"
        // HDMI group: four keys on an arc, turned 60 degrees each.
        Repeater {
            model: form.hdmiKeys
            Rectangle {
                objectName: "key" + modelData
                x: 60 + index * 90
                y: 60 + (index % 2) * 30
                width: 70
                height: 70
                radius: 35
                rotation: index * 60
                color: form.keyColours[modelData] || "#303437"
                Image { anchors.centerIn: parent; source: "qrc:/pic/pic/colorKeyHDMI.png" }
                MouseArea { anchors.fill: parent; onClicked: form.f_keyTouched(modelData) }
            }
        }
        Repeater {
            model: form.layerKeys
            Rectangle {
                objectName: "key" + modelData
                x: 460 + (index % 3) * 130
                y: 40 + Math.floor(index / 3) * 100
                width: 110
                height: 70
                radius: 8
                color: form.keyColours[modelData] || "#303437"
                MouseArea { anchors.fill: parent; onClicked: form.f_keyTouched(modelData) }
            }
        }
        Repeater {
            model: form.numberKeys
            Rectangle {
                objectName: "key" + modelData
                x: 40 + index * 105
                y: 280
                width: 90
                height: 90
                radius: 8
                color: form.keyColours[modelData] || "#303437"
                FlatText { anchors.centerIn: parent; text: index + 1 }
                MouseArea { anchors.fill: parent; onClicked: form.f_keyTouched(modelData) }
            }
        }
    }

    FlatText {
        x: 1000
        y: 240
        width: 500
        wrapMode: Text.WordWrap
        text: qsTr("Tip: \n1. Tap the optional button in the panel diagram\n2. Change the color according to your preference")
    }

    FlatText { x: 1600; y: 180; text: qsTr("Brightness") }
    FlatSlider {
        objectName: "brightnessSlider"
        x: 1650
        y: 240
        width: 60
        height: 500
        orientation: Qt.Vertical
        minimumValue: 0
        maximumValue: 100
        stepSize: 1
        value: form.brightness
        onPressedChanged: {
            if (!pressed) {
                form.brightness = Math.round(value)
                kvuiproc.uiprocDealKeyBoard.setButtonBrightness(form.brightness)
            }
        }
    }

    Image {
        objectName: "backArrow"
        x: 40
        y: 40
        source: "qrc:/pic/pic/ptz_l.png"
        MouseArea { anchors.fill: parent; onClicked: mainWindow.f_menuClick(0) }
    }
    FlatText { x: 1780; y: 50; text: qsTr("OK") }

    FlatColorForm {
        id: picker
        objectName: "colourPicker"
        anchors.centerIn: parent
        onConfirmed: form.f_colourConfirmed(color)
    }
}

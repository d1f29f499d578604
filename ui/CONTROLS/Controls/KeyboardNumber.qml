import QtQuick 2.15
import vesk_desktop 1.0

// The number keyboard. In IP mode it edits an address: a part is one to
// three digits up to 255, a dot only follows a part, and Save and Add stay
// off until there are four parts. Otherwise it types into the window's
// field being edited. CUSTOM_1..CUSTOM_10 type 1..9 and 0 on release.
FlatBgForm {
    id: keyboard

    property bool isIPSet: false
    property bool isShowSave: true
    property bool isShowAdd: true
    // The address being typed in IP mode.
    property string ipText: ""
    readonly property var ipParts: ipText.split(".")
    readonly property bool ipComplete: ipParts.length === 4 && ipParts.every(function (p) { return textEntry.f_isIpPart(p) })
    readonly property var keyTexts: ["7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "."]

    signal clickSaved()
    signal clickClosed()
    signal clickAdded()

    width: 540
    height: 700
    color: "#FF23292B"
    radius: 16

    // Types one key: a digit or the dot.
    function f_type(key) {
        if (!isIPSet) {
            mainWindow.f_inPutNumToTextField(key)
            return true
        }
        var last = ipParts[ipParts.length - 1]
        if (key === ".") {
            if (last === "" || ipParts.length >= 4)
                return false
            ipText += "."
            return true
        }
        if (!textEntry.f_isIpPart(last + key))
            return false
        ipText += key
        return true
    }

    function f_backspace() {
        if (isIPSet)
            ipText = ipText.substring(0, ipText.length - 1)
        else
            mainWindow.f_deleteTxtField()
    }

    function f_btnCustomClicked(key, type) {
        if (type !== 2)
            return
        var n = key - UiprocEnum.E_KEY_CUSTOM_1 + 1
        f_type(String(n === 10 ? 0 : n))
    }

    FlatText {
        id: display
        objectName: "keyboardDisplay"
        x: 20
        y: 20
        width: parent.width - 40
        height: 72
        text: keyboard.isIPSet ? keyboard.ipText : txtfKeyBoard.text
        font.pixelSize: 40
    }

    Grid {
        id: keys
        x: 20
        y: 110
        columns: 3
        spacing: 10
        Repeater {
            model: keyboard.keyTexts
            FlatButton {
                objectName: "key_" + modelData
                width: 160
                height: 90
                butText: modelData
                butTextSize: 40
                hoverEnable: true
                onClick: keyboard.f_type(modelData)
            }
        }
        FlatButton {
            objectName: "key_backspace"
            width: 160
            height: 90
            showModel: 1
            imagePath: "qrc:/pic/pic/keyboard/backspace.png"
            hoverEnable: true
            onClick: keyboard.f_backspace()
        }
    }

    Row {
        x: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        spacing: 20
        FlatButton {
            objectName: "saveButton"
            width: 240
            height: 90
            enabled: !keyboard.isIPSet || keyboard.ipComplete || !keyboard.isShowSave
            butText: keyboard.isShowSave ? qsTr("Save") : qsTr("Close")
            onClick: keyboard.isShowSave ? keyboard.clickSaved() : keyboard.clickClosed()
        }
        FlatButton {
            objectName: "addButton"
            visible: keyboard.isShowAdd
            width: 240
            height: 90
            enabled: !keyboard.isIPSet || keyboard.ipComplete
            butText: qsTr("Add")
            onClick: keyboard.clickAdded()
        }
    }
}

import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"

// What the second USB port does: webcam, recording disk or a phone's network.
// A new mode is sent once the operator confirmed the warning.
FlatMenuForm {
    id: usb2Form
    objectName: "MenuForm_Setting_Usb2Mode"

    readonly property int warningBoxId: 150
    readonly property var modes: [qsTr("UVC Output"), qsTr("Record"), qsTr("Mobile Net Connection")]
    property int selMode: 0
    property bool warningOpen: false
    property int orientation: 1

    Component.onCompleted: {
        selMode = kvuiproc.uiprocSys.getUsb2Mode()
        if (selMode === 0)
            kvuiproc.uiprocDealSdk.getUsb2UvcOri()
        if (gIsTisk) {
            var items = []
            for (var i = 0; i < modeRepeater.count; ++i)
                items.push(modeRepeater.itemAt(i))
            keyItemArray = items.concat([gBtnSubHome, gBtnSubSysSet])
            keyItemIndex = Math.max(0, selMode)
            f_focusKeyItem()
        }
    }

    function f_choose(mode) {
        if (mode === selMode)
            return
        selMode = mode
        warningOpen = true
        messageBox.f_messageOkTextWithID(qsTr("Tips"), qsTr("Make sure USB2 disconnects before switch!"), warningBoxId)
    }

    Connections {
        target: messageBox
        function onMessageOK(id) {
            if (id !== usb2Form.warningBoxId || !usb2Form.warningOpen)
                return
            usb2Form.warningOpen = false
            kvuiproc.uiprocSys.setUsb2Mode(usb2Form.selMode)
            if (usb2Form.selMode === 0) {
                usb2Form.orientation = 1
                kvuiproc.uiprocDealSdk.setUsb2UvcOri(1)
            }
        }
    }

    Connections {
        target: kvuiproc.uiprocDealSdk
        function onSigGetUsb2UvcOri(ori) { usb2Form.orientation = ori }
    }

    function f_knobMenuLeftClicked(value) { f_knobStep(-1) }
    function f_knobMenuRightClicked(value) { f_knobStep(1) }
    function f_knobStep(delta) {
        if (!gIsTisk || keyItemArray.length === 0)
            return
        keyItemIndex = Math.max(0, Math.min(keyItemArray.length - 1, keyItemIndex + delta))
    }
    function f_btnEnter_Tisk_Clicked(type) {
        if (type === 2 && !gIsFormChanging && keyItemObj)
            keyItemObj.f_dealItemClicked()
    }

    Column {
        spacing: 10
        Repeater {
            id: modeRepeater
            model: usb2Form.modes
            PublicOutputRow {
                objectName: "usb2Row" + (index + 1)
                number: index + 1
                text: modelData
                marked: usb2Form.selMode === index
                onClicked: usb2Form.f_choose(index)
            }
        }
    }
}

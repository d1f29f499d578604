import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"

// Teaching the front panel the T-bar's two ends: switch 1 records the first,
// switch 2 (only after switch 1) the second; the panel's answer ends the walk.
FlatMenuForm {
    id: tbarForm
    objectName: "MenuForm_Setting_TBar"

    property alias switch1: switch1
    property alias switch2: switch2

    Component.onCompleted: {
        if (gIsTisk) {
            keyItemArray = [row2, row4]
            keyItemIndex = 0
            f_focusKeyItem()
        }
    }

    function f_reset() {
        switch1.checked = false
        switch2.checked = false
    }

    function f_answer(type, position, onoff) {
        if (position === 0xFF || onoff === 0xFF) {
            messageBox.f_messageOkTextWithID(qsTr("Calibration"), qsTr("Calibrating falied! plesse recalibrate"),
                                             messageBox.no_tbar_calibration_failed)
            f_reset()
        } else if (position === 1 && onoff === 1) {
            messageBox.f_messageOkTextWithID(qsTr("Calibration"), qsTr("Calibration successful"),
                                             messageBox.no_tbar_calibration_success)
            f_reset()
        }
    }

    function f_toggle(control) {
        if (!control.enabled)
            return
        control.isPressed = true
        control.checked = !control.checked
    }

    Connections {
        target: kvuiproc.uiprocSys
        function onUpdateTbarFaderOnoff(type, position, onoff) { tbarForm.f_answer(type, position, onoff) }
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
        PublicOutputRow {
            number: 1
            text: gIsTisk ? qsTr("First: Push T-Bar to the bottom") : qsTr("First: Push T-Bar to the top")
        }
        PublicOutputRow {
            id: row2
            objectName: "tbarRow2"
            number: 2
            text: qsTr("Second: Open the switch")
            onClicked: tbarForm.f_toggle(switch1)
            FlatSwitch {
                id: switch1
                objectName: "tbarSwitch1"
                anchors.right: parent.right
                anchors.rightMargin: 30
                anchors.verticalCenter: parent.verticalCenter
                onCheckedChanged: {
                    if (!checked)
                        switch2.checked = false
                    if (!isPressed)
                        return
                    isPressed = false
                    if (checked)
                        kvuiproc.uiprocSys.setTbarFaderOnoff(0, 0, 1)
                }
            }
        }
        PublicOutputRow {
            number: 3
            text: gIsTisk ? qsTr("Third: Push T-Bar to the top") : qsTr("Third: Push T-Bar to the bottom")
        }
        PublicOutputRow {
            id: row4
            objectName: "tbarRow4"
            number: 4
            text: qsTr("Fourth: Open the switch")
            onClicked: tbarForm.f_toggle(switch2)
            FlatSwitch {
                id: switch2
                objectName: "tbarSwitch2"
                enabled: switch1.checked
                anchors.right: parent.right
                anchors.rightMargin: 30
                anchors.verticalCenter: parent.verticalCenter
                onCheckedChanged: {
                    if (!isPressed)
                        return
                    isPressed = false
                    if (checked)
                        kvuiproc.uiprocSys.setTbarFaderOnoff(0, 1, 1)
                }
            }
        }
    }
}

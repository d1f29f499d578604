import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// Programme protection of the PTZ cameras: while on, a view load in T-bar
// mode leaves the cameras that are live on the programme where they are.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Setting_PTZ"

    property bool protect: kvuiproc.uiprocSys.getPGMPTZProtect()

    function f_set(on) {
        protect = on
        kvuiproc.uiprocSys.setPGMPTZProtect(on ? 1 : 0)
    }

    // The knob's push toggles it on the Tisk panel: on its release, and not
    // while a page or dialog is still changing (the push that got here).
    function f_btnEnter_Tisk_Clicked(type) {
        if (gIsTisk && type === 2 && !gIsFormChanging)
            f_set(!protect)
    }

    FlatRectangle {
        width: 748
        height: 120
        radius: 10
        color: "#FF23292B"
        FlatText { x: 20; y: 30; text: "1"; color: publicColor.mainMenuEffectColor }
        FlatText { x: 60; y: 30; text: qsTr("PGM PTZ Protect") }
        FlatSwitch {
            objectName: "protectSwitch"
            x: 600
            y: 30
            checked: form.protect
            onClicked: form.f_set(!form.protect)
        }
    }
}

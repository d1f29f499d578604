import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// The fan: four levels in a two-column grid and "Auto" (value 4).
FlatMenuForm {
    id: form
    objectName: "MenuForm_Setting_Fan"

    function f_setFan(value) {
        kvuiproc.uiprocSys.setFan(value)
        gFanIndex = value
    }

    Grid {
        columns: 2
        spacing: 20
        Repeater {
            model: 4
            FlatButton {
                objectName: "fanLevel" + index
                width: 364
                height: 200
                butText: qsTr("Level") + " " + (index + 1)
                backColor: gFanIndex === index ? "#FF00B578" : "#FF303437"
                onClick: form.f_setFan(index)
            }
        }
    }
    FlatButton {
        objectName: "fanAuto"
        y: 460
        width: parent.width
        height: 120
        butText: qsTr("Auto")
        backColor: gFanIndex === 4 ? "#FF00B578" : "#FF303437"
        onClick: form.f_setFan(4)
    }
}

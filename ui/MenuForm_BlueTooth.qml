import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// The Bluetooth module: its switch and the name it reports.
FlatMenuForm {
    id: form
    objectName: "MenuForm_BlueTooth"

    property string devName: gIsTisk ? "kova-brel" : "kova-quarn"

    Component.onCompleted: {
        kvuiproc.uiprocSys.sendBlutToothName(1)
        kvuiproc.uiprocSys.getBlueToothSwitch()
    }

    function f_setSwitch(on) {
        bluetoothSwitch = on
        kvuiproc.uiprocSys.setBlueToothSwitch(on ? 1 : 0)
    }

    Connections {
        target: kvuiproc.uiprocSys
        function onUpdateBlueToothDevName(name) { form.devName = name }
        function onUpdateBlutToothSwitch(onoff) { bluetoothSwitch = onoff === 1 }
    }

    Column {
        width: parent.width
        spacing: 10
        FlatSettingRow {
            objectName: "bluetoothRow1"
            number: 1
            name: qsTr("BlueTooth")
        }
        FlatSettingRow {
            objectName: "bluetoothRow2"
            number: 2
            name: qsTr("Device Name")
            valueText: "|  " + form.devName
        }
    }

    FlatSwitch {
        objectName: "bluetoothSwitch"
        x: parent.width - 150
        y: 25
        checked: bluetoothSwitch
        onClicked: form.f_setSwitch(checked)
    }
}

import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// About: model, serial number and versions. A long press on the model name
// shows the log export (Tisk: a very long Enter).
FlatMenuForm {
    id: form
    objectName: "MenuForm_Setting_Version"

    readonly property string modelName: (gIsTisk ? "kova-brel" : "kova-quarn")
                                        + (gVersionType === UiprocEnum.E_VT_CUSTOM_SDI ? " SDI" : "")
    property bool showLog: false

    Component.onCompleted: kvuiproc.uiprocMcu.getKovaSn()

    function f_exportLog() {
        if (!kvuiproc.uiprocDealSdk.td_getUdiskExist()) {
            messageBox.f_messageOkText(qsTr("Tips"), qsTr("Please insert udisk!"))
            return
        }
        messageBox.f_messageOkText(qsTr("Tips"), qsTr("Log exporting..."))
        kvuiproc.uiprocSys.copyLogToUdisk()
    }

    function f_btnEnter_Tisk_Clicked(type) {
        if (type === 16)
            showLog = true
    }

    Connections {
        target: kvuiproc.uiprocSys
        function onSigShowCopyLogFinished() { messageBox.f_messageOkText(qsTr("Tips"), qsTr("Log export finished!")) }
        function onSigShowCopyLogFailed() { messageBox.f_messageOkText(qsTr("Tips"), qsTr("Log export failed!")) }
    }

    Column {
        width: parent.width
        spacing: 10
        FlatSettingRow {
            objectName: "aboutRow1"
            number: 1
            name: qsTr("Model Name")
            valueText: form.modelName
            onPressAndHold: form.showLog = true
            FlatText {
                objectName: "serialText"
                x: parent.width - 430
                y: parent.height - 34
                width: 400
                height: 30
                horizontalAlignment: Text.AlignRight
                font.pixelSize: 20
                color: "#a0a0a4"
                text: qsTr("SN") + ": " + serialNumber
            }
        }
        FlatSettingRow {
            objectName: "aboutRow2"
            number: 2
            name: qsTr("Model Version")
            valueText: veskVersion + "_" + mcuVersion + "_" + fpgaVersion + "  >"
            onClicked: mainWindow.f_loadMenu("qrc:/MenuForm_Setting_Update.qml")
        }
        FlatSettingRow {
            objectName: "aboutRow3"
            visible: form.showLog
            number: 3
            name: qsTr("Log")
            FlatButton {
                objectName: "exportButton"
                x: parent.width - 230
                y: 20
                width: 200
                height: 70
                butText: qsTr("Export")
                onClick: form.f_exportLog()
            }
        }
    }
}

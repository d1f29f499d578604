import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"

// Recording to the USB disk: start/stop, the disk's state and space, format.
FlatMenuForm {
    id: recordForm
    objectName: "MenuForm_Output_Record"

    readonly property int formatBoxId: 1
    property bool hasDisk: false
    property bool diskEnough: false
    property int leftMin: 0
    property string leftTime: "00:00"
    property string spaceText: qsTr("None")
    property int percent: 0
    property string recordTime: "000:00:00"
    property bool formatAsked: false
    property alias diskPoll: diskPoll
    // A start needs a disk with room; a running recording can always be stopped.
    readonly property bool canToggle: recordCheck || (hasDisk && diskEnough)
    readonly property bool canFormat: hasDisk && !recordCheck

    Component.onCompleted: {
        var sdk = kvuiproc.uiprocDealSdk
        kvuiproc.uiprocSys.getUdiskInfo()
        hasDisk = sdk.td_getUdiskExist()
        diskEnough = hasDisk && sdk.getUdiskEnough()
        gUdiskExit = hasDisk
        gUdiskEnough = diskEnough
        if (hasDisk)
            kvuiproc.uiprocSys.getUdiskInfo()
        recordCheck = sdk.getRecordEnable()
        if (recordCheck)
            diskPoll.start()
        if (gIsTisk) {
            keyItemArray = [formatRow, gBtnSubHome, gBtnSubSysSet]
            keyItemIndex = 0
            f_focusKeyItem()
        }
    }

    Timer {
        id: diskPoll
        interval: 10000
        repeat: true
        onTriggered: {
            if (gUdiskExit && gUdiskEnough)
                kvuiproc.uiprocSys.getUdiskInfo()
            else
                stop()
        }
    }

    function f_clearSpace() {
        spaceText = qsTr("None")
        percent = 0
        leftTime = "00:00"
        leftMin = 0
    }

    function f_updateUdiskInfo(total, used, left, time, minutes, usedPercent) {
        if (total === "")
            return
        if (!hasDisk) {
            f_clearSpace()
            return
        }
        spaceText = used + "/" + total
        percent = Math.max(0, Math.min(100, usedPercent))
        leftTime = time
        leftMin = minutes
    }

    function f_recordClicked() {
        if (!canToggle)
            return
        windowKeys.f_RecordBtnClick()
        if (recordCheck)
            diskPoll.restart()
    }

    function f_formatClicked() {
        if (!canFormat)
            return
        formatAsked = true
        messageBox.f_messageText(formatBoxId, qsTr("Format"), qsTr("Format the Udisk?"))
    }

    Connections {
        target: messageBox
        function onMessageYes(id) {
            if (id !== recordForm.formatBoxId || !recordForm.formatAsked)
                return
            recordForm.formatAsked = false
            // A recording may have started while the question was open.
            if (recordCheck)
                return
            kvuiproc.uiprocSys.setUdiskReset()
        }
        function onMessageNo(id) { recordForm.formatAsked = false }
    }

    Connections {
        target: kvuiproc.uiprocSys
        function onUpdateUdiskInfo(total, used, left, time, leftMin, percent) {
            recordForm.f_updateUdiskInfo(total, used, left, time, leftMin, percent)
        }
        function onUpdateUdiskFormatFinish() {
            recordForm.f_clearSpace()
            messageBox.f_messageOkText(qsTr("Format"), qsTr("Format Udisk Completed"))
        }
    }

    Connections {
        target: kvuiproc.uiprocDealRecord
        function onSigUpdateRecordTime(strTime) { recordForm.recordTime = strTime }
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
        FlatRectangle {
            width: 748
            height: 160
            radius: 10
            color: "#FF23292B"
            FlatText { x: 24; width: 60; height: parent.height; text: "1"; color: "#a0a0a4" }
            Rectangle {
                x: 90
                anchors.verticalCenter: parent.verticalCenter
                width: 56
                height: 56
                radius: 28
                color: "#FF303437"
                Rectangle { anchors.centerIn: parent; width: 24; height: 24; radius: 12; color: "#FFE02020" }
            }
            FlatText {
                objectName: "recordLeftMinutes"
                x: 170
                y: 20
                height: 50
                text: recordForm.leftMin + " min"
            }
            FlatText {
                objectName: "recordTimeText"
                x: 170
                y: 85
                height: 50
                text: recordForm.recordTime
            }
            FlatButton {
                id: recordButton
                objectName: "recordButton"
                anchors.right: parent.right
                anchors.rightMargin: 30
                anchors.verticalCenter: parent.verticalCenter
                width: 180
                height: 90
                showModel: 2
                imagePath: recordCheck ? "qrc:/pic/pic/record_stop.png" : "qrc:/pic/pic/record_start.png"
                butText: recordCheck ? qsTr("STOP") : qsTr("START")
                backColor: recordCheck ? "#FFE02020" : "#FF303437"
                enabled: recordForm.canToggle
                onClick: recordForm.f_recordClicked()
            }
        }
        PublicOutputRow {
            objectName: "recordDiskRow"
            number: 2
            text: qsTr("Udisk exist:")
            FlatText {
                objectName: "recordDiskText"
                anchors.right: parent.right
                anchors.rightMargin: 30
                height: parent.height
                text: recordForm.hasDisk ? qsTranslate("OutputLib", "YES") : qsTranslate("OutputLib", "NO")
                color: recordForm.hasDisk ? "#FF00B578" : "#FFE02020"
            }
        }
        PublicOutputRow {
            objectName: "recordEnoughRow"
            number: 3
            text: qsTr("Udisk Enough:")
            FlatText {
                objectName: "recordEnoughText"
                anchors.right: parent.right
                anchors.rightMargin: 30
                height: parent.height
                text: recordForm.diskEnough ? qsTranslate("OutputLib", "YES") : qsTranslate("OutputLib", "NO")
                color: recordForm.diskEnough ? "#FF00B578" : "#FFE02020"
            }
        }
        PublicOutputRow {
            objectName: "recordSpaceRow"
            number: 4
            text: qsTr("Udisk Space:")
            valueText: recordForm.spaceText
            Rectangle {
                x: 90
                y: parent.height - 22
                width: parent.width - 120
                height: 10
                radius: 5
                color: "#FF303437"
                Rectangle {
                    objectName: "recordSpaceBar"
                    width: parent.width * recordForm.percent / 100
                    height: parent.height
                    radius: 5
                    color: "#FF00B578"
                }
            }
        }
        PublicOutputRow {
            id: formatRow
            objectName: "recordFormatRow"
            number: 5
            text: qsTr("Format Udisk")
            textColor: recordForm.canFormat ? "white" : "#FF606060"
            onClicked: recordForm.f_formatClicked()
        }
    }
}

import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public/UpdateLib.js" as UpdateLib

// Local update: the packages on the USB disk and the start of an update;
// "Check for upgrades" opens the online update panel.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Setting_Update"

    readonly property int fileRow: 2
    property var shownNames: []
    property var packageNames: []
    property int choice: -1
    readonly property string chosenName: choice >= 0 ? packageNames[choice] : ""
    readonly property bool canUpdate: chosenName !== "" && chosenName !== "None"
    property bool newerOnline: false
    readonly property bool onlineShown: onlinePanel.status >= 0

    Component.onCompleted: onlinePanel.parent = mainWindow.contentItem
    Component.onDestruction: onlinePanel.f_hide()

    // Tisk: the online panel takes the knob while it is shown.
    function f_knobMenuLeftClicked(value) {
        if (gIsTisk && onlineShown)
            onlinePanel.f_knobStep(-1)
    }
    function f_knobMenuRightClicked(value) {
        if (gIsTisk && onlineShown)
            onlinePanel.f_knobStep(1)
    }
    function f_btnEnter_Tisk_Clicked(type) {
        if (gIsTisk && onlineShown && type === 2)
            onlinePanel.f_knobEnter()
    }

    function f_pollDisk() {
        if (!onlineShown)
            kvuiproc.uiprocAnswerWeb.getOnlineUpdateVersion()
        if (!kvuiproc.uiprocDealSdk.td_getUdiskExist())
            return
        diskTimer.stop()
        kvuiproc.uiprocSys.check_is_usb_disk_ok_for_version()
        var names = kvuiproc.uiprocSys.getUpgradeVersionList()
        if (!names || names.length === 0)
            return
        var lists = UpdateLib.packageLists(names, devVersion)
        shownNames = lists.shown
        packageNames = lists.names
        choice = 0
    }

    function f_openFiles() {
        if (shownNames.length > 0)
            cmbListView.f_init(fileRow, qsTr("Update File"), shownNames, choice)
    }

    function f_update() {
        if (!canUpdate)
            return
        if (streamCheck || recordCheck) {
            messageBox.f_messageOkText(qsTr("Hint"), qsTr("Please stop streaming and recording"))
            return
        }
        if (!UpdateLib.safeName(chosenName)) {
            messageBox.f_messageOkText(qsTr("Hint"), warning.text)
            return
        }
        diskTimer.stop()
        isUpgrading = true
        startTimer.start()
    }

    function f_startUpdate() {
        kvuiproc.uiprocGetImageShareData.stopShareImageData()
        streamCheck = false
        recordCheck = false
        kvuiproc.uiprocSys.start_upgrade_software(chosenName)
        if (gVersionType === UiprocEnum.E_VT_CUSTOM_SDI)
            kvuiproc.uiprocSys.setSystemUpdate(true)
    }

    Connections {
        target: cmbListView
        function onCurSelIndexChanged(parentId, index) {
            if (parentId === form.fileRow && index >= 0 && index < form.packageNames.length)
                form.choice = index
        }
    }
    Connections {
        target: kvuiproc.uiprocAnswerWeb
        function onSigShowOnlineUpdateVersion(info) {
            form.newerOnline = UpdateLib.isOtherVersion(info.version, veskVersion)
        }
    }

    MenuForm_Update_Online {
        id: onlinePanel
    }

    Timer {
        id: diskTimer
        objectName: "diskTimer"
        interval: 3000
        repeat: true
        running: true
        triggeredOnStart: true
        onTriggered: form.f_pollDisk()
    }
    Timer {
        id: startTimer
        objectName: "updateStartTimer"
        interval: 300
        onTriggered: form.f_startUpdate()
    }

    Column {
        width: parent.width
        spacing: 10
        FlatSettingRow {
            objectName: "updateRow1"
            number: 1
            name: qsTr("Version")
            valueText: veskVersion + "_" + mcuVersion + "_" + fpgaVersion
        }
        FlatSettingRow {
            objectName: "updateRow2"
            number: 2
            name: qsTr("Update File")
            valueText: (form.choice >= 0 ? form.shownNames[form.choice] : qsTr("None")) + "  >"
            onClicked: form.f_openFiles()
        }
        FlatButton {
            objectName: "updateButton"
            width: parent.width
            height: 100
            butText: qsTr("Update")
            enabled: form.canUpdate
            opacity: enabled ? 1 : 0.4
            onClick: form.f_update()
        }
        FlatButton {
            objectName: "checkOnlineButton"
            width: parent.width
            height: 100
            butText: qsTr("Check for upgrades")
            onClick: onlinePanel.f_show()
            Rectangle {
                objectName: "newVersionDot"
                visible: form.newerOnline
                x: parent.width - 40
                y: 16
                width: 16
                height: 16
                radius: 8
                color: "red"
            }
        }
        FlatText {
            id: warning
            objectName: "nameWarning"
            width: parent.width
            height: 60
            color: "#a0a0a4"
            text: qsTr("File name can't contain the following characters: () {} []")
        }
    }
}

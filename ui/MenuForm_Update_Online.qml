import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public/UpdateLib.js" as UpdateLib

// The online update panel over the window: network check, version
// comparison, download and the start of the update. States: -1 hidden,
// 0 checking, 1 no network, 2 current, 3 new version, 4 downloading.
FlatRectangle {
    id: panel
    objectName: "onlinePanel"

    property int status: -1
    property string packageName: ""
    property string offered: ""
    property string progress: "0.00"
    property real lastSize: -1

    anchors.centerIn: parent
    width: 900
    height: 520
    radius: 16
    color: "#FF23292B"
    visible: status >= 0

    // Tisk: while the panel is shown the knob walks its buttons ("Confirm";
    // "Cancel", "DownLoad") and Enter presses the focused one; the page
    // below hands its knob events here meanwhile.
    property int knobIndex: 0
    readonly property var knobButtons: status === 1 ? [confirmButton] : status === 3 ? [cancelButton, downloadButton] : []
    onKnobButtonsChanged: knobIndex = 0

    function f_knobStep(delta) {
        if (knobButtons.length > 0)
            knobIndex = Math.max(0, Math.min(knobButtons.length - 1, knobIndex + delta))
    }

    function f_knobEnter() {
        if (knobIndex < knobButtons.length)
            knobButtons[knobIndex].click()
    }

    function f_show() {
        status = 0
        checkTimer.restart()
        kvuiproc.uiprocSys.getNetStatus()
    }

    function f_hide() {
        status = -1
        var timers = [checkTimer, versionTimer, currentTimer, pollTimer, stallTimer]
        for (var i = 0; i < timers.length; ++i)
            timers[i].stop()
    }

    function f_versionAnswer(info) {
        packageName = String(info.version)
        offered = UpdateLib.offeredVersion(packageName, offered)
        if (status !== 0)
            return
        versionTimer.stop()
        checkTimer.stop()
        status = UpdateLib.isOtherVersion(packageName, veskVersion) ? 3 : 2
    }

    function f_download() {
        if (streamCheck || recordCheck) {
            f_hide()
            messageBox.f_messageOkText(qsTr("Hint"), qsTr("Please stop streaming and recording"))
            return
        }
        var patterns = UpdateLib.onlinePatterns(gVersionType === UiprocEnum.E_VT_CUSTOM_SDI,
                                                gVersionType === UiprocEnum.E_VT_CUSTOM_NO_SDI, devVersion === 1)
        if (!UpdateLib.nameAccepted(packageName, patterns)) {
            f_hide()
            messageBox.f_messageOkText(qsTr("Hint"), qsTr("Packge Name Error!"))
            return
        }
        kvuiproc.uiprocAnswerWeb.setStartDownloadPackage()
        progress = UpdateLib.progressText(0, 0, false)
        lastSize = -1
        status = 4
        pollTimer.start()
        stallTimer.restart()
    }

    function f_progress(info) {
        if (status !== 4)
            return
        progress = UpdateLib.progressText(info.currentSize, info.totalSize, info.isOver)
        if (info.currentSize !== lastSize) {
            lastSize = info.currentSize
            stallTimer.restart()
        }
        if (!info.isOver)
            return
        isUpgrading = true
        pollTimer.stop()
        stallTimer.stop()
        startTimer.start()
    }

    function f_startUpdate() {
        f_hide()
        kvuiproc.uiprocGetImageShareData.stopShareImageData()
        streamCheck = false
        recordCheck = false
        kvuiproc.uiprocSys.start_upgrade_software(packageName, true)
    }

    onStatusChanged: if (status === 2) currentTimer.restart()

    Connections {
        target: kvuiproc.uiprocSys
        function onSigNetStatus(up) {
            if (panel.status !== 0)
                return
            if (!up) {
                panel.status = 1
                return
            }
            kvuiproc.uiprocAnswerWeb.getOnlineUpdateVersion()
            versionTimer.restart()
        }
    }
    Connections {
        target: kvuiproc.uiprocAnswerWeb
        function onSigShowOnlineUpdateVersion(info) { panel.f_versionAnswer(info) }
        function onSigShowDownloadProgress(info) { panel.f_progress(info) }
    }

    Timer {
        id: checkTimer
        objectName: "checkTimer"
        interval: 8000
        onTriggered: if (panel.status === 0) panel.status = 1
    }
    Timer {
        id: versionTimer
        objectName: "versionTimer"
        interval: 5000
        onTriggered: if (panel.status === 0) panel.status = 2
    }
    Timer {
        id: currentTimer
        objectName: "currentTimer"
        interval: 3000
        onTriggered: if (panel.status === 2) panel.f_hide()
    }
    Timer {
        id: pollTimer
        objectName: "pollTimer"
        interval: 2000
        repeat: true
        onTriggered: kvuiproc.uiprocAnswerWeb.getDownloadProgress()
    }
    // A download that stops moving leaves the panel for the no-network state.
    Timer {
        id: stallTimer
        objectName: "stallTimer"
        interval: 60000
        onTriggered: {
            pollTimer.stop()
            panel.status = 1
        }
    }
    Timer {
        id: startTimer
        objectName: "onlineStartTimer"
        interval: 300
        onTriggered: panel.f_startUpdate()
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 80
        spacing: 24
        FlatText {
            objectName: "onlineTitle"
            width: parent.width
            height: 60
            text: [qsTr("waiting for checking..."), qsTr("Hint"), qsTr("Current Version is the latest"),
                   qsTr("Finding new versions"), qsTr("New version downloading...")][Math.max(0, panel.status)]
        }
        FlatText {
            objectName: "onlineText"
            width: parent.width
            height: 60
            text: panel.status === 1 ? qsTr(" Please check network connection ")
                : panel.status === 2 ? "V" + veskVersion
                : panel.status === 3 ? panel.offered
                : panel.status === 4 ? panel.progress + "%" : ""
        }
        FlatText {
            width: parent.width
            height: 60
            visible: panel.status === 3
            text: qsTr("The device will stop until the upgrade succeed.")
        }
        // While checking: a picture that turns once a second.
        Image {
            objectName: "checkingPicture"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: panel.status === 0
            source: "qrc:/pic/pic/update_checking.png"
            RotationAnimation on rotation {
                running: panel.status === 0
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
            }
        }
        Rectangle {
            objectName: "progressBar"
            visible: panel.status === 4
            width: parent.width
            height: 16
            radius: 8
            color: "#FF303437"
            Rectangle {
                width: parent.width * Number(panel.progress) / 100
                height: parent.height
                radius: 8
                color: "#FF00B578"
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40
            FlatButton {
                id: confirmButton
                objectName: "confirmButton"
                visible: panel.status === 1
                width: 240
                height: 80
                butText: qsTr("Confirm")
                backColor: gIsTisk && panel.knobButtons[panel.knobIndex] === confirmButton ? "#FF3A4044" : "#FF303437"
                onClick: panel.f_hide()
            }
            FlatButton {
                id: cancelButton
                objectName: "cancelButton"
                visible: panel.status === 3
                width: 240
                height: 80
                butText: qsTr("Cancel")
                backColor: gIsTisk && panel.knobButtons[panel.knobIndex] === cancelButton ? "#FF3A4044" : "#FF303437"
                onClick: panel.f_hide()
            }
            FlatButton {
                id: downloadButton
                objectName: "downloadButton"
                visible: panel.status === 3
                width: 240
                height: 80
                butText: qsTr("DownLoad")
                backColor: gIsTisk && panel.knobButtons[panel.knobIndex] === downloadButton ? "#FF3A4044" : "#FF303437"
                onClick: panel.f_download()
            }
        }
    }
}

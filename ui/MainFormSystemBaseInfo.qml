import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"

// The status bar: temperature, upload speed, address, clock, stream and
// record times, refreshed each second from the library's work time; and the
// window's health handlers (temperature warning, versions, address).
Item {
    id: info
    objectName: "MainFormSystemBaseInfo"
    width: 1095
    height: 115

    property int durationTime: 0
    property string recordTime: "000:00:00"
    property string streamTime: "000:00:00"
    // The times as the library last reported them; shown each second.
    property string reportedRecordTime: idleTime
    property string reportedStreamTime: idleTime
    property string uploadSpeed: "0Kbps"
    property int uploadSpeedType: -1
    property color textColor: "#FFBEBEBE"
    property real tempOpacity: 1
    readonly property string idleTime: "000:00:00"
    readonly property string strTempWarningTitle: qsTr("Waring")
    readonly property string strTempWarning: qsTr("The temperature is too high.\n Please check whether the fan is damaged！")

    PublicLayerMap {
        id: map
    }

    readonly property string tempPicture: map.f_tempPicture(parseFloat(currentDevTemp) || 0)
    readonly property string uploadPicture: "qrc:/pic/pic/mainform/main_sysinfo_upload_"
                                            + (["red", "yellow", "green"][uploadSpeedType] || "off") + ".png"

    // One second of work time.
    function f_workTime(seconds, clock) {
        durationTime = seconds
        if (!isShowAllPreview)
            sysTime = clock
        if (isUpgrading || isFactoring)
            return
        if (seconds % 30 === 0 && seconds > 60)
            kvuiproc.uiprocSys.getDevTemp()
        if ((streamCheck || recordCheck) && seconds % 300 === 0)
            kvuiproc.uiprocSys.getDevRecordTime()
    }

    onDurationTimeChanged: {
        if (isShowAllPreview)
            return
        if (streamCheck) {
            if (durationTime % 3 === 0)
                kvuiproc.uiprocDealSdk.getRtmpAverageBpsBySecond()
            streamTime = reportedStreamTime
        } else {
            streamTime = reportedStreamTime = idleTime
            uploadSpeed = "0Kbps"
            uploadSpeedType = -1
        }
        kvuiproc.uiprocSys.setDeviceBaseInfoByKey("upSpeed", uploadSpeed, true)
        if (recordCheck)
            recordTime = reportedRecordTime
        else
            recordTime = reportedRecordTime = idleTime
        tempOpacity = tempFlashFlag ? (tempOpacity === 1 ? 0.4 : 1) : 1
    }

    // A temperature report: the fan runs fully above 55 °C, and a warning
    // follows when it stays there for six reports.
    function f_devTemp(temp) {
        currentDevTemp = temp
        var t = parseFloat(temp)
        var counting = countTmpTimes >= 1
        if (t > 55) {
            kvuiproc.uiprocSys.setFan(4)
            gFanIndex = 4
            if (countTmpTimes === 0)
                countTmpTimes = 1
        } else {
            tempFlashFlag = false
        }
        if (counting) {
            countTmpTimes += 1
            if (countTmpTimes >= 6)
                tempHintFlag = true
        }
        if (tempHintFlag) {
            tempHintFlag = false
            if (t > 55) {
                messageBox.f_messageOkText(strTempWarningTitle, strTempWarning)
                tempFlashFlag = true
                countTmpTimes = 2
            } else {
                countTmpTimes = 0
            }
        }
    }

    Connections {
        target: kvuiproc.uiprocSys
        function onUpdateSystemWorkTime(seconds, clock) { info.f_workTime(seconds, clock) }
        function onUpdateDevTemp(temp) { info.f_devTemp(temp) }
        function onShowIpAddress(ip, mask, gateway, type) {
            devIP = ip
            kvuiproc.uiprocSys.setDeviceBaseInfoByKey("EthernetIP", ip)
        }
        function onShowMacAddress(mac) {
            devMac = mac
            kvuiproc.uiprocAnswerWeb.setmDeviceUUID(mac.replace(/:/g, ""))
        }
        function onUpdateDeviceInfo(data) { serialNumber = data }
        function onSigUpdateScreenLight(value) { screenBright = value }
        function onUpdateNoSystem(type) {
            if (type === 0 || type === 1)
                updateCode = 2
        }
        function onUpdateNoMCU() {}
    }

    Connections {
        target: kvuiproc.uiprocMcu
        function onSendUpdateFailed() { updateCode = 1 }
        function onSendMCUVersion(version) {
            mcuVersion = version
            kvuiproc.uiprocSys.setDeviceBaseInfoByKey("currentMCUversion", version)
        }
        function onSendFPGAVersion(version) {
            fpgaVersion = version
            kvuiproc.uiprocSys.setDeviceBaseInfoByKey("currentFPGAversion", version)
            kvuiproc.uiprocAnswerWeb.saveSystemVersion(veskVersion, mcuVersion, fpgaVersion)
        }
    }

    Connections {
        target: kvuiproc.uiprocDealSdk
        function onSigRtmpAverageBps(bps, text) {
            info.uploadSpeed = text
            info.uploadSpeedType = map.f_uploadType(bps, gStreamBirate)
        }
    }

    Connections {
        target: kvuiproc.uiprocDealStream
        function onSigUpdateStreamTime(strTime) { info.reportedStreamTime = strTime }
    }

    Connections {
        target: kvuiproc.uiprocDealRecord
        function onSigUpdateRecordTime(strTime) { info.reportedRecordTime = strTime }
    }

    Connections {
        target: mainWindow
        function onIsShowAllPreviewChanged() {
            if (!isShowAllPreview)
                kvuiproc.uiprocDealSdk.getUdiskExist()
        }
    }

    Component.onCompleted: {
        if (devIP === "")
            kvuiproc.uiprocSys.getDeviceIp(true, true)
    }

    Grid {
        x: 30
        y: 10
        columns: 3
        rowSpacing: 15
        Repeater {
            model: [
                {"pic": info.tempPicture, "text": currentDevTemp + "°C", "name": "temp"},
                {"pic": info.uploadPicture, "text": info.uploadSpeed, "name": "upload"},
                {"pic": "qrc:/pic/pic/mainform/main_sysinfo_ip.png", "text": devIP, "name": "ip"},
                {"pic": "qrc:/pic/pic/mainform/main_sysinfo_datetime.png", "text": sysTime, "name": "clock"},
                {"pic": "qrc:/pic/pic/mainform/main_sysinfo_stream" + (streamCheck ? "ing" : "") + ".png",
                 "text": info.streamTime, "name": "stream"},
                {"pic": "qrc:/pic/pic/mainform/main_sysinfo_record" + (recordCheck ? "ing" : "") + ".png",
                 "text": info.recordTime, "name": "record"}
            ]
            Row {
                width: index % 3 === 0 ? 390 : index % 3 === 1 ? 310 : 360
                spacing: 10
                Image {
                    objectName: "statusPic_" + modelData.name
                    source: modelData.pic
                    width: 40
                    height: 40
                    opacity: modelData.name === "temp" ? info.tempOpacity : 1
                }
                FlatText {
                    objectName: "statusText_" + modelData.name
                    text: modelData.text
                    color: info.textColor
                    font.pixelSize: 34
                }
            }
        }
    }
}

import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// Factory reset: the switcher, the panel's settings and the stored pictures
// go back to their delivered state in three stages; the last one hands the
// device to the update launcher's factory reset.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Setting_Factory"

    function f_reset() {
        if (isFactoring)
            return
        isFactoring = true
        kvuiproc.uiprocSys.setFactory()
        kvuiproc.uiprocGetImageShareData.stopShareImageData()
        kvuiproc.uiprocAnswerWeb.unBindDev()
        secondStage.start()
        lastStage.start()
    }

    function f_clearSettings() {
        var sys = kvuiproc.uiprocSys
        sys.clearConfigFile()
        kvuiproc.uiprocDealSdk.setRtmpParams(0, 0, 4096, 1920, 1080, 60, 30, 0, 0)
        kvuiproc.uiprocOutput.setSteamParam({"birate": 4096, "rotation": 0})
        kvuiproc.uiprocAudio.deleteAllAudioEffects()
        kvuiproc.uiprocInput.deleteAllSignalSource()
        sys.setFan(4)
        sys.setSDKInitTime(12)
        kvuiproc.uiprocTrans.clearEffectMode()
        kvuiproc.uiprocScene.setSceneControlTime(5)
        kvuiproc.uiprocScene.setSceneControlOnOff(false)
        sys.setWaitTime(15)
        sys.clearSceneImage()
        kvuiproc.uiprocCommu.clearSceneImage()
        sys.setNetSwitch(true)
        sys.setNetWork("192.168.5.98", "255.255.255.0", "192.168.5.1", false)
        if (gVersionType === UiprocEnum.E_VT_CUSTOM_SDI)
            sys.setSystemUpdate(false)
    }

    // The factory mask covers the window meanwhile: the page stays open.
    Timer {
        id: secondStage
        objectName: "resetStage2"
        interval: 4000
        onTriggered: form.f_clearSettings()
    }
    Timer {
        id: lastStage
        objectName: "resetStage3"
        interval: 10000
        onTriggered: kvuiproc.uiprocSys.setFactoryUpdate()
    }

    Column {
        width: parent.width
        spacing: 30
        FlatSettingRow {
            objectName: "factoryRow1"
            number: 1
            name: qsTr("Version:")
            valueText: veskVersion + "_" + mcuVersion + "_" + fpgaVersion
        }
        FlatButton {
            objectName: "resetButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 360
            height: 100
            butText: qsTr("Reset")
            backColor: "#FFE04848"
            onClick: form.f_reset()
        }
    }
}

import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The language, about and Bluetooth pages on the real window, checked by
// what reaches the UI-process library and what the pages show.
WindowTestCase {
    name: "SystemPages"

    function f_open(url, returns, setup) {
        f_window(returns)
        wait(20)  // the start-up answers are in
        if (setup)
            setup(window)
        f_clearCalls()
        window.f_loadMenu(url)
        var page = window.currentMenuForm
        verify(page !== null, url)
        wait(20)
        return page
    }

    function f_messageText() {
        return findChild(window.messageBox, "messageText").text
    }

    // --- about

    function test_model_name_data() {
        return [
            {"tag": "common", "variant": UiprocEnum.E_VT_COMMON, "tisk": false, "name": "kova-quarn"},
            {"tag": "Tisk", "variant": UiprocEnum.E_VT_COMMON, "tisk": true, "name": "kova-brel"},
            {"tag": "SDI", "variant": UiprocEnum.E_VT_CUSTOM_SDI, "tisk": false, "name": "kova-quarn SDI"},
            {"tag": "LED", "variant": UiprocEnum.E_VT_CUSTOM_LED, "tisk": false, "name": "kova-quarn"}
        ]
    }

    function test_model_name(data) {
        var page = f_open("qrc:/MenuForm_Setting_Version.qml", {}, function (w) {
            w.gVersionType = data.variant
            w.gIsTisk = data.tisk
        })
        compare(findChild(page, "aboutRow1").valueText, data.name)
        compare(f_callsOf("uiprocMcu.getKovaSn"), ["uiprocMcu.getKovaSn()"])
    }

    function test_versions_and_serial_number() {
        var page = f_open("qrc:/MenuForm_Setting_Version.qml", {}, function (w) {
            w.mcuVersion = "2.1"
            w.fpgaVersion = "7"
        })
        window.serialNumber = "KV2025A01"
        compare(findChild(page, "serialText").text, "SN: KV2025A01")
        var row = findChild(page, "aboutRow2")
        verify(row.valueText.indexOf(window.veskVersion + "_2.1_7") === 0, row.valueText)
        mouseClick(row, 40, row.height / 2)
        compare(window.currentMenuForm.objectName, "MenuForm_Setting_Update")
    }

    function test_log_export_data() {
        return [
            {"tag": "no disk", "disk": false, "box": "Please insert udisk!", "sent": []},
            {"tag": "disk", "disk": true, "box": "Log exporting...", "sent": ["uiprocSys.copyLogToUdisk()"]}
        ]
    }

    function test_log_export(data) {
        var page = f_open("qrc:/MenuForm_Setting_Version.qml", {"UiprocDealSdk.td_getUdiskExist": data.disk})
        var logRow = findChild(page, "aboutRow3")
        verify(!logRow.visible)
        var name = findChild(page, "aboutRow1")
        mousePress(name, 40, name.height / 2)
        tryVerify(function () { return logRow.visible }, 3000)
        mouseRelease(name, 40, name.height / 2)
        mouseClick(findChild(page, "exportButton"))
        verify(window.messageBox.isDialogOpen)
        compare(f_messageText(), data.box)
        compare(f_callsOf("uiprocSys.copyLogToUdisk"), data.sent)
    }

    function test_log_export_end_is_shown_data() {
        return [
            {"tag": "finished", "signal": "sigShowCopyLogFinished", "box": "Log export finished!"},
            {"tag": "failed", "signal": "sigShowCopyLogFailed", "box": "Log export failed!"}
        ]
    }

    function test_log_export_end_is_shown(data) {
        var page = f_open("qrc:/MenuForm_Setting_Version.qml")
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", data.signal, []))
        verify(window.messageBox.isDialogOpen)
        compare(f_messageText(), data.box)
    }

    // The library's own export on the test's disk: a kova-log there that is
    // a FIFO takes no log, and the page says the export failed; a disk of
    // its own takes them, and the page says it finished.
    function test_log_export_says_what_the_disk_took_data() {
        return [
            {"tag": "kova-log is a FIFO", "fifo": true, "box": "Log export failed!"},
            {"tag": "a plain disk", "fifo": false, "box": "Log export finished!"}
        ]
    }

    function test_log_export_says_what_the_disk_took(data) {
        if (data.fifo)
            verify(usbDisk.fifo("kova-log") !== "")
        else
            verify(usbDisk.write("readme.txt", "a disk"))
        var page = f_open("qrc:/MenuForm_Setting_Version.qml", {"UiprocDealSdk.td_getUdiskExist": true})
        page.showLog = true
        wait(20)
        mouseClick(findChild(page, "exportButton"))
        compare(f_callsOf("uiprocSys.copyLogToUdisk"), ["uiprocSys.copyLogToUdisk()"])
        tryVerify(function () { return f_messageText() !== "Log exporting..." }, 3000)
        compare(f_messageText(), data.box)
        compare(usbDisk.fifoReleases(), 0, "nothing waited in an open of the FIFO")
        usbDisk.unmount()
    }

    function test_tisk_very_long_enter_shows_the_log_row() {
        var page = f_open("qrc:/MenuForm_Setting_Version.qml", {}, function (w) { w.gIsTisk = true })
        page.f_btnEnter_Tisk_Clicked(8)
        verify(!findChild(page, "aboutRow3").visible)
        page.f_btnEnter_Tisk_Clicked(16)
        verify(findChild(page, "aboutRow3").visible)
    }

    // --- language

    function test_language_pick_and_remote() {
        var page = f_open("qrc:/MenuForm_Setting_Language.qml")
        var chinese = findChild(page, "languageRow1")
        var english = findChild(page, "languageRow2")
        compare(window.languageType, 0)
        verify(english.marked && !chinese.marked)
        mouseClick(chinese, 40, chinese.height / 2)
        compare(f_callsOf("uiProc.setLanguage"), ["uiProc.setLanguage(1)"])
        compare(window.languageType, 1)
        verify(chinese.marked && !english.marked)
        compare(english.name, "英文")  // re-translated
        f_clearCalls()
        f_remote("sigSetLanguage", [0])
        compare(f_callsOf("uiProc.setLanguage"), ["uiProc.setLanguage(0)"])
        compare(window.languageType, 0)
        compare(chinese.name, "中文")  // the English screens name Chinese in Chinese
        compare(english.name, "English")
    }

    // --- Bluetooth

    function test_bluetooth_page() {
        var page = f_open("qrc:/MenuForm_BlueTooth.qml", {}, function (w) { w.gIsTisk = true })
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocSys.") === 0 }),
                ["uiprocSys.sendBlutToothName(1)", "uiprocSys.getBlueToothSwitch()"])
        var name = findChild(page, "bluetoothRow2")
        compare(name.valueText, "|  kova-brel")
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "updateBlueToothDevName", ["studio-7"]))
        compare(name.valueText, "|  studio-7")
        var toggle = findChild(page, "bluetoothSwitch")
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "updateBlutToothSwitch", [1]))
        verify(toggle.checked)
        verify(window.bluetoothSwitch)
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "updateBlutToothSwitch", [0]))
        verify(!toggle.checked)
        f_clearCalls()
        mouseClick(toggle, toggle.width / 2, toggle.height / 2)
        compare(f_callsOf("uiprocSys.setBlueToothSwitch"), ["uiprocSys.setBlueToothSwitch(1)"])
        verify(window.bluetoothSwitch)
    }

    // --- factory reset

    readonly property var resetAtOnce: ["uiprocSys.setFactory()", "uiprocGetImageShareData.stopShareImageData()",
        "uiprocAnswerWeb.unBindDev()"]
    readonly property var resetAt4s: ["uiprocSys.clearConfigFile()",
        "uiprocDealSdk.setRtmpParams(0, 0, 4096, 1920, 1080, 60, 30, 0, 0)",
        "uiprocOutput.setSteamParam({birate: 4096, rotation: 0})",
        "uiprocAudio.deleteAllAudioEffects()",
        "uiprocInput.deleteAllSignalSource()", "uiprocSys.setFan(4)", "uiprocSys.setSDKInitTime(12)",
        "uiprocTrans.clearEffectMode()", "uiprocScene.setSceneControlTime(5)",
        "uiprocScene.setSceneControlOnOff(false)", "uiprocSys.setWaitTime(15)", "uiprocSys.clearSceneImage()",
        "uiprocCommu.clearSceneImage()", "uiprocSys.setNetSwitch(true)",
        "uiprocSys.setNetWork(\"192.168.5.98\", \"255.255.255.0\", \"192.168.5.1\", false)"]

    function test_factory_reset_stages_data() {
        return [
            {"tag": "common", "variant": UiprocEnum.E_VT_COMMON, "sdi": []},
            {"tag": "SDI", "variant": UiprocEnum.E_VT_CUSTOM_SDI, "sdi": ["uiprocSys.setSystemUpdate(false)"]}
        ]
    }

    // The calls of the members the reset uses (the window's own start-up calls left out).
    function f_resetCalls() {
        var members = resetAtOnce.concat(resetAt4s, ["uiprocSys.setSystemUpdate(", "uiprocSys.setFactoryUpdate("])
            .map(function (c) { return c.substring(0, c.indexOf("(") + 1) })
        return f_calls().filter(function (c) {
            return members.some(function (m) { return c.indexOf(m) === 0 })
        })
    }

    function test_factory_reset_stages(data) {
        var page = f_open("qrc:/MenuForm_Setting_Factory.qml", {}, function (w) { w.gVersionType = data.variant })
        var stage2 = findChild(page, "resetStage2")
        var stage3 = findChild(page, "resetStage3")
        mouseClick(findChild(page, "resetButton"))
        verify(window.isFactoring)
        compare(f_resetCalls(), resetAtOnce)
        verify(stage2.running && stage3.running)
        compare([stage2.interval, stage3.interval], [4000, 10000])
        mouseClick(findChild(page, "resetButton"))  // a second press starts nothing
        compare(f_resetCalls(), resetAtOnce)
        f_clearCalls()
        stage2.triggered()
        compare(f_resetCalls(), resetAt4s.concat(data.sdi))
        f_clearCalls()
        stage3.triggered()
        compare(f_resetCalls(), ["uiprocSys.setFactoryUpdate()"])
    }

    // The reset's second stage takes the cameras' preset pictures with the
    // views' pictures: the PTZ page shows none of them afterwards (once the
    // device has restarted; here the mask is taken away by hand).
    function test_factory_reset_leaves_the_ptz_page_without_preset_pictures() {
        var page = f_open("qrc:/MenuForm_Setting_Factory.qml")
        var commu = window.kvuiproc.uiprocCommu
        commu.setSceneImage("192.168.5.163", 1, 0, null)
        commu.setSceneImage("192.168.5.163", 1, 3, null)
        commu.setSceneImage("192.168.5.164", 2, 1, null)
        verify(commu.getSceneImage("192.168.5.163", 1, 0) !== "")
        mouseClick(findChild(page, "resetButton"))
        findChild(page, "resetStage2").triggered()
        findChild(page, "resetStage3").stop()
        window.isFactoring = false
        window.f_loadMenu("qrc:/MenuForm_PTZ.qml")
        var ptz = window.loaderBackground.item
        compare(ptz.objectName, "MenuForm_PTZ")
        for (var camera = 1; camera <= 2; ++camera) {
            ptz.f_chooseCamera(camera)
            compare(ptz.presetSources, ["", "", "", ""], "camera " + camera)
        }
        compare(String(findChild(findChild(ptz, "preset1"), "picture").source), "qrc:/pic/pic/ptz_add_black.png")
    }

    function test_factory_page_shows_the_versions() {
        var page = f_open("qrc:/MenuForm_Setting_Factory.qml", {}, function (w) {
            w.mcuVersion = "2.1"
            w.fpgaVersion = "7"
        })
        compare(findChild(page, "factoryRow1").valueText, window.veskVersion + "_2.1_7")
    }
}

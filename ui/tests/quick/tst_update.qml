import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The local update page on the real window: the disk's package list, the
// start of an update and its refusals, the online version dot.
WindowTestCase {
    name: "Update"

    readonly property var diskNames: ["A_B_C_V3.0.0_20231201_MX.img", "A_B_C_V3.1.0_20240101_MX.img"]

    function f_open(returns, setup) {
        f_window(returns)
        wait(20)
        if (setup)
            setup(window)
        f_clearCalls()
        window.f_loadMenu("qrc:/MenuForm_Setting_Update.qml")
        var page = window.currentMenuForm
        verify(page !== null)
        wait(20)
        return page
    }

    function f_withDisk(names, setup) {
        return f_open({"UiprocDealSdk.td_getUdiskExist": true, "CUiSystemSet_VESK_Desktop.getUpgradeVersionList": names},
                      setup)
    }

    function test_list_last_package_first() {
        var page = f_withDisk(diskNames)
        compare(page.shownNames, ["V3.1.0_20240101", "V3.0.0_20231201"])
        compare(findChild(page, "updateRow2").valueText, "V3.1.0_20240101  >")
        verify(!findChild(page, "diskTimer").running)
        verify(findChild(page, "updateButton").enabled)
        var row = findChild(page, "updateRow2")
        mouseClick(row, 40, row.height / 2)
        var list = f_item("cmbListView")
        compare(list.model, page.shownNames)
        list.f_choose(1)
        compare(page.chosenName, "MX.imgA_B_C_V3.0.0_20231201")
    }

    function test_no_disk_keeps_none_and_polls() {
        var page = f_open({"UiprocDealSdk.td_getUdiskExist": false})
        compare(findChild(page, "updateRow2").valueText, "None  >")
        verify(!findChild(page, "updateButton").enabled)
        verify(findChild(page, "diskTimer").running)
        compare(f_callsOf("uiprocSys.getUpgradeVersionList"), [])
        f_clearCalls()
        mouseClick(findChild(page, "updateButton"))
        compare(f_callsOf("uiprocSys.start_upgrade_software"), [])
    }

    function test_update_starts_300_ms_later_data() {
        return [
            {"tag": "common", "variant": UiprocEnum.E_VT_COMMON, "sdi": []},
            {"tag": "SDI", "variant": UiprocEnum.E_VT_CUSTOM_SDI, "sdi": ["uiprocSys.setSystemUpdate(true)"]}
        ]
    }

    function test_update_starts_300_ms_later(data) {
        var page = f_withDisk(diskNames, function (w) { w.gVersionType = data.variant })
        window.streamCheck = false
        f_clearCalls()
        mouseClick(findChild(page, "updateButton"))
        verify(window.isUpgrading)
        compare(f_callsOf("uiprocSys.start_upgrade_software"), [])
        tryCompare(findChild(page, "updateStartTimer"), "running", false, 2000)
        var sent = f_calls().filter(function (c) {
            return c.indexOf("uiprocSys.start_upgrade") === 0 || c.indexOf("uiprocSys.setSystemUpdate") === 0
                   || c.indexOf("uiprocGetImageShareData.stopShareImageData") === 0
        })
        compare(sent, ["uiprocGetImageShareData.stopShareImageData()",
                       "uiprocSys.start_upgrade_software(\"MX.imgA_B_C_V3.1.0_20240101\")"].concat(data.sdi))
    }

    function test_update_refused_data() {
        return [
            {"tag": "recording", "names": ["A_B_C_V3.1.0_20240101_MX.img"], "record": true,
             "box": "Please stop streaming and recording"},
            {"tag": "brackets", "names": ["A_B_C_V3.1.0_2024(1)_MX.img"], "record": false,
             "box": "File name can't contain the following characters: () {} []"}
        ]
    }

    function test_update_refused(data) {
        var page = f_withDisk(data.names)
        window.recordCheck = data.record
        f_clearCalls()
        mouseClick(findChild(page, "updateButton"))
        verify(window.messageBox.isDialogOpen)
        compare(findChild(window.messageBox, "messageText").text, data.box)
        verify(!window.isUpgrading)
        wait(400)
        compare(f_callsOf("uiprocSys.start_upgrade_software"), [])
        compare(window.recordCheck, data.record)
    }

    function test_online_version_dot_data() {
        return [
            {"tag": "newer", "version": "KOVA-QUARN_PACKAGE_X_V9.9.9_2030.img", "dot": true},
            {"tag": "same", "version": "", "dot": false},
            {"tag": "short text", "version": "KOVA", "dot": true}
        ]
    }

    function test_online_version_dot(data) {
        var page = f_open({"UiprocDealSdk.td_getUdiskExist": false})
        verify(f_callsOf("uiprocAnswerWeb.getOnlineUpdateVersion").length === 1)
        var version = data.version !== "" ? data.version : "KOVA-QUARN_PACKAGE_X_V" + window.veskVersion + "_2030.img"
        f_remote("sigShowOnlineUpdateVersion", [{"version": version}])
        compare(findChild(page, "newVersionDot").visible, data.dot)
    }

    // --- online panel

    function f_panel(netUp, setup) {
        var page = f_open({"UiprocDealSdk.td_getUdiskExist": false, "CUiSystemSet_VESK_Desktop.getNetStatus": netUp},
                          setup)
        var panel = f_item("onlinePanel")
        verify(panel !== null)
        return panel
    }

    function f_offer(panel, name) {
        f_clearCalls()
        mouseClick(f_item("checkOnlineButton"))
        tryCompare(panel, "status", 0)
        tryVerify(function () { return f_callsOf("uiprocAnswerWeb.getOnlineUpdateVersion").length > 0 }, 2000)
        f_remote("sigShowOnlineUpdateVersion", [{"version": name}])
    }

    function test_online_silent_network_gives_the_hint() {
        var panel = f_panel(true)
        panel.f_show()
        // While checking, the checking picture turns.
        var turning = findChild(panel, "checkingPicture")
        verify(turning.visible && turning.status === Image.Ready)
        var angle = turning.rotation
        tryVerify(function () { return turning.rotation !== angle }, 2000, "the picture turns")
        var check = findChild(panel, "checkTimer")
        compare(check.interval, 8000)
        verify(check.running)
        check.triggered()  // no answer within 8 s
        compare(panel.status, 1)
        verify(!turning.visible)
        compare(findChild(panel, "onlineTitle").text, "Hint")
        mouseClick(findChild(panel, "confirmButton"))
        verify(!panel.visible)
    }

    function test_online_no_network() {
        var panel = f_panel(false)
        mouseClick(f_item("checkOnlineButton"))
        tryCompare(panel, "status", 1)
        compare(findChild(panel, "onlineText").text, " Please check network connection ")
    }

    function test_online_same_version_hides_after_3_s() {
        var panel = f_panel(true)
        f_offer(panel, "KOVA-QUARN_PACKAGE_X_V" + window.veskVersion + "_2030.img")
        compare(panel.status, 2)
        compare(findChild(panel, "onlineText").text, "V" + window.veskVersion)
        var current = findChild(panel, "currentTimer")
        compare(current.interval, 3000)
        verify(current.running)
        current.triggered()
        verify(!panel.visible)
    }

    function test_online_download_and_update() {
        var panel = f_panel(true)
        var name = "KOVA-QUARN_PACKAGE_X_V9.9.9_2030.img"
        f_offer(panel, name)
        compare(panel.status, 3)
        compare(findChild(panel, "onlineText").text, "V9.9.9")
        f_clearCalls()
        mouseClick(findChild(panel, "downloadButton"))
        compare(f_callsOf("uiprocAnswerWeb.setStartDownloadPackage"), ["uiprocAnswerWeb.setStartDownloadPackage()"])
        compare(panel.status, 4)
        var text = findChild(panel, "onlineText")
        f_remote("sigShowDownloadProgress", [{"currentSize": 0, "totalSize": 0, "isOver": false}])
        compare(text.text, "0.00%")
        f_remote("sigShowDownloadProgress", [{"currentSize": 1, "totalSize": 3, "isOver": false}])
        compare(text.text, "33.33%")
        f_remote("sigShowDownloadProgress", [{"currentSize": 3, "totalSize": 3, "isOver": true}])
        verify(window.isUpgrading)
        tryCompare(panel, "visible", false, 2000)
        compare(f_callsOf("uiprocSys.start_upgrade_software"), ["uiprocSys.start_upgrade_software(\"" + name + "\", true)"])
    }

    function test_online_stalled_download_leaves_for_no_network() {
        var panel = f_panel(true)
        f_offer(panel, "KOVA-QUARN_PACKAGE_X_V9.9.9_2030.img")
        mouseClick(findChild(panel, "downloadButton"))
        var stall = findChild(panel, "stallTimer")
        compare(stall.interval, 60000)
        f_remote("sigShowDownloadProgress", [{"currentSize": 10, "totalSize": 100, "isOver": false}])
        verify(stall.running)
        stall.triggered()
        compare(panel.status, 1)
        verify(!findChild(panel, "pollTimer").running)
        mouseClick(findChild(panel, "confirmButton"))
        verify(!panel.visible)
        verify(!window.isUpgrading)
    }

    function test_online_download_refused_data() {
        return [
            {"tag": "lower case", "name": "kova-quarn_package_x_v9.9.9_2030.img", "stream": false,
             "box": "Packge Name Error!"},
            {"tag": "streaming", "name": "KOVA-QUARN_PACKAGE_X_V9.9.9_2030.img", "stream": true,
             "box": "Please stop streaming and recording"}
        ]
    }

    function test_online_download_refused(data) {
        var panel = f_panel(true)
        f_offer(panel, data.name)
        window.streamCheck = data.stream
        f_clearCalls()
        mouseClick(findChild(panel, "downloadButton"))
        verify(!panel.visible)
        compare(findChild(window.messageBox, "messageText").text, data.box)
        compare(f_callsOf("uiprocAnswerWeb.setStartDownloadPackage"), [])
    }

    // Tisk: the shown panel takes the knob: "Confirm" when there is no
    // network; "Cancel" then "DownLoad" for a new version.
    function test_online_knob_no_network() {
        var panel = f_panel(false)
        window.gIsTisk = true
        mouseClick(f_item("checkOnlineButton"))
        tryCompare(panel, "status", 1)
        var page = window.currentMenuForm
        page.f_knobMenuRightClicked(1)
        page.f_btnEnter_Tisk_Clicked(2)
        verify(!panel.visible)
    }

    function test_online_knob_new_version_data() {
        return [
            {"tag": "Cancel", "steps": [], "status": -1, "download": 0},
            {"tag": "DownLoad", "steps": [1], "status": 4, "download": 1},
            {"tag": "DownLoad, held at the end", "steps": [1, 1, 1], "status": 4, "download": 1},
            {"tag": "back to Cancel", "steps": [1, -1], "status": -1, "download": 0}
        ]
    }

    function test_online_knob_new_version(data) {
        var panel = f_panel(true)
        window.gIsTisk = true
        f_offer(panel, "KOVA-QUARN_PACKAGE_X_V9.9.9_2030.img")
        compare(panel.status, 3)
        var page = window.currentMenuForm
        for (var i = 0; i < data.steps.length; ++i) {
            if (data.steps[i] > 0)
                page.f_knobMenuRightClicked(1)
            else
                page.f_knobMenuLeftClicked(1)
        }
        f_clearCalls()
        page.f_btnEnter_Tisk_Clicked(2)
        compare(panel.status, data.status)
        compare(f_callsOf("uiprocAnswerWeb.setStartDownloadPackage").length, data.download)
    }
}

import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The status bar and the window's temperature handling.
WindowTestCase {
    name: "StatusBar"

    property var info: null

    function f_bar() {
        f_window()
        window.isShowAllPreview = false
        info = f_item("MainFormSystemBaseInfo")
        verify(info !== null)
        f_clearCalls()
        return info
    }

    function f_temp(t) {
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "updateDevTemp", [String(t)]))
    }

    function f_second(s) {
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "updateSystemWorkTime", [s, "2026-01-02 03:04:05"]))
    }

    // 56 °C six times: the fan at once, the warning at the sixth, then blinking.
    function test_hot_six_times() {
        f_bar()
        f_temp(56)
        compare(f_callsOf("uiprocSys.setFan"), ["uiprocSys.setFan(4)"])
        compare(window.gFanIndex, 4)
        for (var i = 2; i <= 5; ++i) {
            f_temp(56)
            verify(!window.messageBox.isDialogOpen, "no warning at report " + i)
        }
        f_temp(56)
        verify(window.messageBox.isDialogOpen, "the warning at the sixth")
        compare(window.messageBox.title, "Waring")
        compare(window.messageBox.text, "The temperature is too high.\n Please check whether the fan is damaged！")
        verify(window.tempFlashFlag)
        compare(window.countTmpTimes, 2)
        f_second(61)
        var first = findChild(info, "statusPic_temp").opacity
        f_second(62)
        var second = findChild(info, "statusPic_temp").opacity
        verify(Math.abs(first - second) > 0.5 && Math.min(first, second) < 0.5, "blinks: " + first + ", " + second)
        // Four reports later the next warning.
        window.messageBox.f_hide()
        for (var j = 0; j < 3; ++j)
            f_temp(57)
        verify(!window.messageBox.isDialogOpen)
        f_temp(57)
        verify(window.messageBox.isDialogOpen)
    }

    function test_cool_report_ends_the_warning() {
        f_bar()
        for (var i = 0; i < 5; ++i)
            f_temp(56)
        f_temp(50)
        verify(!window.messageBox.isDialogOpen)
        compare(window.countTmpTimes, 0)
        verify(!window.tempFlashFlag)
    }

    function test_temperature_picture_data() {
        return [[39.9, "green"], [40, "yellow"], [45, "orange"], [49.9, "orange"], [50, "red"]].map(function (r) {
            return {"tag": String(r[0]), "t": r[0], "name": r[1]}
        })
    }

    function test_temperature_picture(d) {
        f_bar()
        f_temp(d.t)
        compare(String(findChild(info, "statusPic_temp").source), "qrc:/pic/pic/temp_" + d.name + ".png")
        compare(findChild(info, "statusText_temp").text, String(d.t) + "°C")
    }

    // The temperature is asked every 30 s after the first minute: 90 s, not 60.
    function test_temperature_asked_data() {
        return [[30, 0], [60, 0], [61, 0], [89, 0], [90, 1], [120, 1]].map(function (r) {
            return {"tag": String(r[0]), "s": r[0], "asks": r[1]}
        })
    }

    function test_temperature_asked(d) {
        f_bar()
        f_second(d.s)
        compare(f_callsOf("uiprocSys.getDevTemp").length, d.asks)
        compare(window.sysTime, "2026-01-02 03:04:05")
    }

    // The date, time and zone set on the date page are what the status bar's
    // clock shows: the library's clock, not the host's.
    function test_clock_shows_the_date_pages_date_time_and_zone() {
        f_bar()
        window.f_loadMenu("qrc:/MenuForm_Setting_DateTime.qml")
        var page = window.currentMenuForm
        wait(20)  // laid out
        var year = new Date().getFullYear() + 3
        var row = findChild(page, "dateTimeRow2")
        mouseClick(row, 40, row.height / 2)
        var picker = f_item("dateTimePicker")
        picker.f_choose(0, picker.lists[0].indexOf(String(year)))
        picker.f_choose(1, 1)  // February
        picker.f_choose(2, picker.lists[2].length - 1)  // its last day
        picker.f_yes()
        row = findChild(page, "dateTimeRow3")
        mouseClick(row, 40, row.height / 2)
        picker = f_item("dateTimePicker")
        picker.f_choose(0, 22)
        picker.f_choose(1, 30)
        picker.f_choose(2, 0)
        picker.f_yes()
        row = findChild(page, "dateTimeRow4")
        mouseClick(row, 40, row.height / 2)
        window.cmbListView.f_choose(15)  // UTC+3: past midnight, into March
        compare(f_callsOf("uiprocSys.setTimezone"), ["uiprocSys.setTimezone(15)"])
        window.kvuiproc.uiprocSys.startSystemWorkTime()
        var march = year + "-03-01 01:30:"
        // The bar's rows are built again with each second: read the shown text anew.
        var shown = function () { return findChild(info, "statusText_clock").text }
        tryVerify(function () { return shown().indexOf(march) === 0 }, 3000, "wanted " + march)
        compare(shown(), window.sysTime)
    }

    function test_upload_speed_data() {
        return [
            {"tag": "100 bps at 2048", "bps": 100, "rate": 2048, "pic": "red"},
            {"tag": "200 bps", "bps": 200, "rate": 2048, "pic": "yellow"},
            {"tag": "256 bps", "bps": 256, "rate": 2048, "pic": "green"},
            {"tag": "no bit rate", "bps": 256, "rate": 0, "pic": "off"}
        ]
    }

    function test_upload_speed(d) {
        f_bar()
        window.gStreamBirate = d.rate
        window.streamCheck = true
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigRtmpAverageBps", [d.bps, "2Kbps"]))
        compare(String(findChild(info, "statusPic_upload").source), "qrc:/pic/pic/mainform/main_sysinfo_upload_" + d.pic + ".png")
        compare(findChild(info, "statusText_upload").text, "2Kbps")
    }

    // The engine's figure (units of 1024 bytes a second) as the status bar
    // and the web page show it: kilobits, as the bit-rate choices count them.
    function test_upload_speed_text_from_the_engine_rate_data() {
        return [
            {"tag": "idle", "units": 0, "text": "0Kbps", "pic": "red"},
            {"tag": "one unit", "units": 1, "text": "8Kbps", "pic": "red"},
            {"tag": "about 350 kbit/s", "units": 43, "text": "344Kbps", "pic": "red"},
            {"tag": "the 2 Mbit/s choice", "units": 256, "text": "2048Kbps", "pic": "green"},
            {"tag": "beyond 16 Gbit/s", "units": 2100000, "text": "16800000Kbps", "pic": "green"}
        ]
    }

    function test_upload_speed_text_from_the_engine_rate(d) {
        f_bar()
        panelcoreProbe.setReturn("UiprocDealSdk.getRtmpAverageBpsBySecond", d.units)
        window.gStreamBirate = 2048
        window.streamCheck = true
        f_second(3)
        compare(f_callsOf("uiprocDealSdk.getRtmpAverageBpsBySecond").length, 1)
        compare(findChild(info, "statusText_upload").text, d.text)
        compare(String(findChild(info, "statusPic_upload").source), "qrc:/pic/pic/mainform/main_sysinfo_upload_" + d.pic + ".png")
        // The web page gets the same text with the next second.
        f_second(4)
        compare(f_callsOf("uiprocSys.setDeviceBaseInfoByKey").filter(function (c) { return c.indexOf("upSpeed") >= 0 }).pop(),
                "uiprocSys.setDeviceBaseInfoByKey(\"upSpeed\", \"" + d.text + "\", true)")
    }

    // Streaming asks the rate every third second; stopped, the texts go idle.
    function test_stream_state_each_second() {
        f_bar()
        window.streamCheck = true
        f_second(3)
        compare(f_callsOf("uiprocDealSdk.getRtmpAverageBpsBySecond").length, 1)
        f_second(4)
        compare(f_callsOf("uiprocDealSdk.getRtmpAverageBpsBySecond").length, 1)
        info.uploadSpeed = "900Kbps"
        info.uploadSpeedType = 2
        window.streamCheck = false
        f_second(5)
        compare(info.uploadSpeed, "0Kbps")
        compare(info.uploadSpeedType, -1)
        compare(info.streamTime, "000:00:00")
        verify(f_callsOf("uiprocSys.setDeviceBaseInfoByKey").indexOf("uiprocSys.setDeviceBaseInfoByKey(\"upSpeed\", \"0Kbps\", true)") >= 0)
    }

    // The running times the library reports show on the next second, while
    // streaming or recording; stopped, they go idle.
    function test_running_times_follow_the_reports() {
        f_bar()
        window.streamCheck = true
        window.recordCheck = true
        verify(panelcoreProbe.emitSignal("UiprocDealStream", "sigUpdateStreamTime", ["000:01:07"]))
        verify(panelcoreProbe.emitSignal("UiprocDealRecord", "sigUpdateRecordTime", ["001:00:02"]))
        f_second(10)
        compare(findChild(info, "statusText_stream").text, "000:01:07")
        compare(findChild(info, "statusText_record").text, "001:00:02")
        window.recordCheck = false
        f_second(11)
        compare(findChild(info, "statusText_stream").text, "000:01:07")
        compare(findChild(info, "statusText_record").text, "000:00:00")
    }

    // The device's identity as the library reports it.
    function test_identity_reports() {
        f_bar()
        var sys = "CUiSystemSet_VESK_Desktop"
        verify(panelcoreProbe.emitSignal(sys, "showIpAddress", ["10.1.2.3", "255.0.0.0", "10.0.0.1", 1]))
        compare(findChild(info, "statusText_ip").text, "10.1.2.3")
        verify(f_callsOf("uiprocSys.setDeviceBaseInfoByKey").indexOf('uiprocSys.setDeviceBaseInfoByKey("EthernetIP", "10.1.2.3")') >= 0)
        verify(panelcoreProbe.emitSignal(sys, "showMacAddress", ["02:AB:00:00:00:07"]))
        compare(window.devMac, "02:AB:00:00:00:07")
        compare(f_callsOf("uiprocAnswerWeb.setmDeviceUUID"), ['uiprocAnswerWeb.setmDeviceUUID("02AB00000007")'])
        verify(panelcoreProbe.emitSignal(sys, "updateDeviceInfo", ["KV2024A0017"]))
        compare(window.serialNumber, "KV2024A0017")
        verify(panelcoreProbe.emitSignal("CUiMCUSet_VESK_Desktop", "sendMCUVersion", ["1.4"]))
        verify(panelcoreProbe.emitSignal("CUiMCUSet_VESK_Desktop", "sendFPGAVersion", ["3.7"]))
        compare(window.mcuVersion, "1.4")
        compare(window.fpgaVersion, "3.7")
        compare(f_callsOf("uiprocAnswerWeb.saveSystemVersion"), ['uiprocAnswerWeb.saveSystemVersion("' + window.veskVersion + '", "1.4", "3.7")'])
        verify(panelcoreProbe.emitSignal(sys, "sigUpdateScreenLight", [35]))
        compare(window.screenBright, 35)
        verify(panelcoreProbe.emitSignal(sys, "updateNoSystem", [1]))
        compare(window.updateCode, 2)
        verify(panelcoreProbe.emitSignal("CUiMCUSet_VESK_Desktop", "sendUpdateFailed", []))
        compare(window.updateCode, 1)
    }

    // Leaving the multiview asks whether a USB disk is there; the answer is kept.
    function test_leaving_the_multiview_asks_for_the_disk() {
        f_bar()
        window.isShowAllPreview = true
        f_clearCalls()
        window.isShowAllPreview = false
        compare(f_callsOf("uiprocDealSdk.getUdiskExist"), ["uiprocDealSdk.getUdiskExist()"])
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigGetUdiskExist", [true]))
        verify(window.gUdiskExit)
    }
}

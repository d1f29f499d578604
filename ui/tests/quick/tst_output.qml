import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0
import "qrc:/Public/OutputLib.js" as OutputLib

// The output pages on the real window: the output menu's cards and cloud
// binding, sources, resolution, stream, record, NDI, USB2 mode and the T-bar
// calibration, each checked by what reaches the UI-process library.
WindowTestCase {
    name: "Output"

    function f_open(url, returns) {
        f_window(returns)
        window.f_loadMenu(url)
        var page = window.currentMenuForm
        verify(page !== null, url)
        wait(20)  // laid out
        f_clearCalls()
        return page
    }

    function f_child(page, name) {
        var item = findChild(page, name)
        verify(item !== null, name)
        return item
    }

    // A touch on a row, once the page has laid its rows out.
    function f_tap(page, name) {
        wait(20)
        var item = f_child(page, name)
        mouseClick(item, 20, item.height / 2)
    }

    function f_lastCall(member) {
        var calls = f_callsOf(member)
        verify(calls.length > 0, "no call of " + member)
        return calls[calls.length - 1]
    }

    // --- output menu

    function test_cards_data() {
        return [
            {"tag": "COMMON", "variant": UiprocEnum.E_VT_COMMON, "delta": false,
             "names": ["Multi-View", "Program", "Resolution", "Stream", "Record", "Usb2 Mode", "YARRO Cloud"]},
            {"tag": "delta", "variant": UiprocEnum.E_VT_COMMON, "delta": true,
             "names": ["Multi-View", "Program", "Resolution", "Stream", "Record", "Usb2 Mode", "YARRO Cloud", "NDI"]},
            {"tag": "SDI", "variant": UiprocEnum.E_VT_CUSTOM_SDI, "delta": false,
             "names": ["Multi-View", "Program", "Resolution", "Stream", "Record", "YARRO Cloud", "NDI"]},
            {"tag": "NO_SDI", "variant": UiprocEnum.E_VT_CUSTOM_NO_SDI, "delta": true,
             "names": ["Multi-View", "Program", "Resolution", "Stream", "Record", "YARRO Cloud"]}
        ]
    }

    function test_cards(data) {
        f_window()
        window.gVersionType = data.variant
        window.gIsVersionDelta = data.delta
        window.f_loadMenu("qrc:/MenuForm_Output.qml")
        var page = window.currentMenuForm
        compare(page.cards.map(function (c) { return c.name }), data.names)
        verify(findChild(page, "outputCard" + data.names.length) !== null)
        compare(findChild(page, "outputCard" + (data.names.length + 1)), null)
    }

    function test_menu_asks_the_bound_url_again_only_when_none() {
        f_window({"CUiOutputSet_VESK_Desktop.getStreamBindUrl": ""})
        window.f_loadMenu("qrc:/MenuForm_Output.qml")
        compare(f_callsOf("uiprocAnswerWeb.getBindStreamUrl").length, 1)
        f_window({"CUiOutputSet_VESK_Desktop.getStreamBindUrl": "rtmp://bound/live/1"})
        window.f_loadMenu("qrc:/MenuForm_Output.qml")
        compare(f_callsOf("uiprocAnswerWeb.getBindStreamUrl").length, 0)
    }

    function test_source_cards_open_their_output() {
        var menu = f_open("qrc:/MenuForm_Output.qml")
        f_tap(menu, "outputCard2")
        var page = window.currentMenuForm
        compare(page.objectName, "MenuForm_Output_Source")
        compare(page.type, 0)
        compare(page.rows.length, 3, "the programme output has no HDMI rows")
        compare(f_callsOf("uiprocOutput.getDeOuptType"), ["uiprocOutput.getDeOuptType(1)"])
        compare(window.publicForm.menuFormSecondSelIndex, 1)
    }

    function test_cloud_data() {
        return [
            {"tag": "unreachable", "up": false, "info": null, "title": "Waring",
             "text": "Can not connect to cloud.yarro.com:443"},
            {"tag": "unbound", "up": true, "info": {"code": "4711", "userid": 0, "device_uuid": "u"},
             "title": "Verification Code:4711",
             "text": "kova-quarn is not bond to YARRO Cloud yet\nLogin cloud.yarro.com:443 to bind with code"},
            {"tag": "bound", "up": true, "info": {"code": "4711", "userid": 88, "device_uuid": "u"},
             "title": "Device Bound", "text": "YARRO Cloud account number:88"}
        ]
    }

    function test_cloud(data) {
        var menu = f_open("qrc:/MenuForm_Output.qml", {"CUiSystemSet_VESK_Desktop.getNetStatus": data.up})
        window.gIsTisk = false
        f_tap(menu, "outputCard7")
        compare(f_callsOf("uiprocSys.getNetStatus"), ["uiprocSys.getNetStatus(\"cloud.yarro.com:443\")"])
        tryCompare(window.messageBox, "visible", !data.up || false, 2000)
        if (data.up) {
            tryVerify(function () { return f_callsOf("uiprocAnswerWeb.getBindVerifyCode").length === 1 }, 2000)
            verify(panelcoreProbe.emitSignal("UiprocAnswerWeb", "sigShowBindVerifyCode", [data.info]))
        }
        compare(window.messageBox.title, data.title)
        compare(window.messageBox.text, data.text)
    }

    // The server is the library's setting: another one is asked for and shown.
    function test_cloud_server_is_the_setting() {
        var menu = f_open("qrc:/MenuForm_Output.qml", {"CUiSystemSet_VESK_Desktop.getNetStatus": false,
                                                        "UiprocAnswerWeb.getCloudServer": "relay.example.net:8443"})
        window.gIsTisk = false
        f_tap(menu, "outputCard7")
        compare(f_callsOf("uiprocSys.getNetStatus"), ["uiprocSys.getNetStatus(\"relay.example.net:8443\")"])
        tryVerify(function () { return window.messageBox.visible }, 2000)
        compare(window.messageBox.text, "Can not connect to relay.example.net:8443")
    }

    function test_rebind_asks_a_new_code() {
        var menu = f_open("qrc:/MenuForm_Output.qml", {"CUiSystemSet_VESK_Desktop.getNetStatus": true})
        f_tap(menu, "outputCard7")
        tryVerify(function () { return f_callsOf("uiprocAnswerWeb.getBindVerifyCode").length === 1 }, 2000)
        verify(panelcoreProbe.emitSignal("UiprocAnswerWeb", "sigShowBindVerifyCode",
                                         [{"code": "1", "userid": 88, "device_uuid": "u"}]))
        compare(f_item("messageRightButton").butText, "ReBind")
        mouseClick(f_item("messageRightButton"))
        compare(f_callsOf("uiprocAnswerWeb.getBindVerifyCode").length, 2)
        verify(panelcoreProbe.emitSignal("UiprocAnswerWeb", "sigShowBindVerifyCode",
                                         [{"code": "2", "userid": 88, "device_uuid": "u"}]))
        compare(window.messageBox.title, "Verification Code:2")
        compare(window.messageBox.text, "Login cloud.yarro.com:443 to bind with code")
        // A code arriving while a box is open only replaces its title.
        verify(panelcoreProbe.emitSignal("UiprocAnswerWeb", "sigShowBindVerifyCode",
                                         [{"code": "3", "userid": 0, "device_uuid": "u"}]))
        compare(window.messageBox.title, "Verification Code:3")
        compare(window.messageBox.text, "Login cloud.yarro.com:443 to bind with code")
    }

    // --- sources

    function f_sourcePage(type) {
        var page = f_open("qrc:/MenuForm_Output_Source.qml")
        page.f_setType(type)
        wait(20)
        f_clearCalls()
        return page
    }

    function test_multiview_source_and_mode_switch() {
        var page = f_sourcePage(1)
        f_tap(page, "sourceRow5")
        compare(f_calls(), ["uiprocOutput.setOutputLayer(1, 4)"])
        compare(page.selSource, 4)
        var list = f_child(page, "sourceList")
        list.contentY = list.contentHeight - list.height
        wait(20)
        mouseClick(f_child(page, "sourceModeSwitch"))
        compare(f_callsOf("uiprocOutput.setDeOuptType"), ["uiprocOutput.setDeOuptType(0, 1)"])
    }

    function test_device_answers_mark_the_page_of_their_output() {
        var page = f_sourcePage(1)
        verify(panelcoreProbe.emitSignal("CUiOutputSet_VESK_Desktop", "updateOutputLayer", [0, 2]))
        compare(page.selSource, -1, "the programme's answer")
        verify(panelcoreProbe.emitSignal("CUiOutputSet_VESK_Desktop", "updateOutputLayer", [1, 3]))
        compare(page.selSource, 3)
        verify(panelcoreProbe.emitSignal("CUiOutputSet_VESK_Desktop", "updateDeOuptType", [1, 1]))
        verify(!page.modeSwitch.checked, "the other output's mode")
        verify(panelcoreProbe.emitSignal("CUiOutputSet_VESK_Desktop", "updateDeOuptType", [0, 1]))
        verify(page.modeSwitch.checked)
        compare(f_callsOf("uiprocOutput.setDeOuptType"), [], "a reported mode is not sent back")
    }

    // --- resolution

    function test_resolution_tap_sets_the_area_and_holds_the_panel() {
        var page = f_open("qrc:/MenuForm_Output_Resolution.qml")
        f_child(page, "resolutionList").positionViewAtEnd()
        f_tap(page, "resolutionRow8")
        compare(f_callsOf("uiprocOutput.setOutputFormat"), ["uiprocOutput.setOutputFormat(\"1080x1920@60\")"])
        compare([window.resolution_W, window.resolution_H], [1080, 1920])
        compare([window.resolution_MinX, window.resolution_MaxW], [656, 608])
        verify(window.isOutputSetting)
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_UP)
        verify(window.publicForm.isResolutionForm, "panel keys wait for the device")
        verify(panelcoreProbe.emitSignal("CUiOutputSet_VESK_Desktop", "updateOutputFormatFinish", []))
        verify(!window.isOutputSetting)
    }

    function test_a_silent_device_frees_the_panel() {
        var page = f_open("qrc:/MenuForm_Output_Resolution.qml")
        window.windowRemote.outputSettingTimeoutMs = 200
        f_tap(page, "resolutionRow6")
        verify(window.isOutputSetting)
        tryCompare(window, "isOutputSetting", false, 2000)
    }

    function test_device_format_data() {
        return [
            {"tag": "listed", "text": "1920x1080@50", "sel": 5, "size": [1920, 1080]},
            {"tag": "wide", "text": "3840x1080@30", "sel": 10, "size": [3840, 1080]},
            {"tag": "not listed", "text": "720x480@60", "sel": -1, "size": [720, 480]},
            {"tag": "no format", "text": "foo", "sel": -1, "size": [1280, 720]},
            {"tag": "no rate", "text": "1920x1080", "sel": -1, "size": [1280, 720]}
        ]
    }

    function test_device_format(data) {
        var page = f_open("qrc:/MenuForm_Output_Resolution.qml")
        window.resolution_W = 1280
        window.resolution_H = 720
        verify(panelcoreProbe.emitSignal("CUiOutputSet_VESK_Desktop", "updateOutFormat", [data.text, true]))
        compare(page.selIndex, data.sel)
        compare([window.resolution_W, window.resolution_H], data.size)
        verify(!isNaN(window.resolution_MaxW) && !isNaN(window.resolution_MinX))
    }

    // --- stream

    readonly property var urlReturns: ({
        "CUiOutputSet_VESK_Desktop.getStreamBindUrl": "rtmp://b/live/1",
        "CUiSystemSet_VESK_Desktop.getStreamConfig": ["rtmp://a/live/1", "rtmp://c/live/1"],
        "CUiSystemSet_VESK_Desktop.getUseStreamConfig": ["rtmp://x/live/1", "rtmp://c/live/1", "rtmp://y/live/1"]
    })

    function f_urls(rows) { return rows.map(function (r) { return r.url.split("/")[2] }) }
    function f_selected(rows) { return f_urls(rows.filter(function (r) { return r.select })) }

    function test_url_list_merges_and_keeps_four() {
        var page = f_open("qrc:/MenuForm_Output_Stream.qml", urlReturns)
        compare(f_urls(page.urlRows), ["b", "x", "y", "a", "c"])
        compare(f_selected(page.urlRows), ["x", "y", "c"])
        f_tap(page, "streamUrlRow1")
        compare(f_selected(page.urlRows), ["b", "x", "y", "c"])
        f_clearCalls()
        f_tap(page, "streamUrlRow4")
        compare(f_selected(page.urlRows), ["b", "x", "y", "c"], "a fifth stays out")
        var four = "[\"rtmp://b/live/1\", \"rtmp://x/live/1\", \"rtmp://y/live/1\", \"rtmp://c/live/1\"]"
        compare(f_calls(), ["uiprocSys.setStreamUseConfig(" + four + ")",
                            "uiprocDealStream.setStreamUrlList(" + four + ")"])
        f_tap(page, "streamUrlRow2")
        compare(f_selected(page.urlRows), ["b", "y", "c"], "a selected row is released")
    }

    // The page's own comparison: the UI-process library's.
    function f_same(a, b) { return window.kvuiproc.uiprocDealStream.isSameStreamUrl(a, b) }

    function test_merge_without_a_bound_url() {
        f_window()
        compare(f_urls(OutputLib.mergeUrls("", ["rtmp://a/l"], ["rtmp://x/l", "rtmp://a/l"], f_same)), ["x", "a"])
        compare(f_selected(OutputLib.mergeUrls("", ["rtmp://a/l"], ["rtmp://x/l", "rtmp://a/l"], f_same)), ["x", "a"])
    }

    // One row a stream, in the spelling that came first: the bound URL, then
    // the configuration, then the last selection.
    function test_merge_counts_each_stream_once_data() {
        return [
            {"tag": "scheme and host case", "bound": "rtmp://h/live/c1", "config": ["RTMP://H/live/c1", "rtmp://h/live/c2"],
             "last": ["Rtmp://h/live/c1"], "rows": ["rtmp://h/live/c1", "rtmp://h/live/c2"], "selected": ["rtmp://h/live/c1"]},
            {"tag": "slash and default port", "bound": "", "config": ["rtmp://h/live/c1/", "rtmp://h:1935/live/c1"],
             "last": ["rtmp://h/live/c1", "rtmp://h/live/c2"], "rows": ["rtmp://h/live/c2", "rtmp://h/live/c1/"],
             "selected": ["rtmp://h/live/c2", "rtmp://h/live/c1/"]},
            {"tag": "keys differ by case", "bound": "", "config": ["rtmp://h/live/Key", "rtmp://h/live/key"],
             "last": [], "rows": ["rtmp://h/live/Key", "rtmp://h/live/key"], "selected": []},
            {"tag": "another port", "bound": "rtmp://h/live/c1", "config": ["rtmp://h:1936/live/c1"],
             "last": [], "rows": ["rtmp://h/live/c1", "rtmp://h:1936/live/c1"], "selected": []}
        ]
    }

    function test_merge_counts_each_stream_once(data) {
        f_window()
        var rows = OutputLib.mergeUrls(data.bound, data.config, data.last, f_same)
        compare(rows.map(function (r) { return r.url }), data.rows)
        compare(rows.filter(function (r) { return r.select }).map(function (r) { return r.url }), data.selected)
    }

    // The same through the page: a stream the configuration spells twice is
    // one row, and four rows chosen send four streams.
    function test_url_list_holds_each_stream_once() {
        var page = f_open("qrc:/MenuForm_Output_Stream.qml", {
            "CUiOutputSet_VESK_Desktop.getStreamBindUrl": "",
            "CUiSystemSet_VESK_Desktop.getStreamConfig": ["rtmp://h/live/c1", "RTMP://h/live/c1", "rtmp://h/live/c2",
                                                          "rtmp://h/live/c3/", "rtmp://h/live/c3", "rtmp://h/live/c4"],
            "CUiSystemSet_VESK_Desktop.getUseStreamConfig": []
        })
        compare(page.urlRows.map(function (r) { return r.url }),
                ["rtmp://h/live/c1", "rtmp://h/live/c2", "rtmp://h/live/c3/", "rtmp://h/live/c4"])
        for (var i = 1; i <= 4; ++i)
            f_tap(page, "streamUrlRow" + i)
        var four = "[\"rtmp://h/live/c1\", \"rtmp://h/live/c2\", \"rtmp://h/live/c3/\", \"rtmp://h/live/c4\"]"
        compare(f_lastCall("uiprocDealStream.setStreamUrlList"), "uiprocDealStream.setStreamUrlList(" + four + ")")
    }

    // The last selection is asked for as the engine can use it
    // (getUseStreamConfig(true)): a stored URL too short for the engine, or
    // one that would break the URL file's lines, is not offered again.
    function test_last_selection_is_read_as_the_engine_can_use_it() {
        f_window()
        window.kvuiproc.uiprocSys.setStreamUseConfig(["rtmp://x/live/1", "rtmp://bad\nrtmp://evil/live/1", "rtmp",
                                                     "rtmp://y/live/1"])
        f_clearCalls()
        window.f_loadMenu("qrc:/MenuForm_Output_Stream.qml")
        var page = window.currentMenuForm
        compare(f_callsOf("uiprocSys.getUseStreamConfig"), ["uiprocSys.getUseStreamConfig(true)"])
        compare(f_urls(page.urlRows), ["x", "y"])
        compare(f_selected(page.urlRows), ["x", "y"])
    }

    function test_bit_rate_and_mode_picks_send_the_whole_set() {
        var page = f_open("qrc:/MenuForm_Output_Stream.qml",
                          {"CUiOutputSet_VESK_Desktop.getSteamParam": {"birate": 3000, "rotation": 0}})
        compare(f_child(page, "streamBitRateRow").valueText, "Low(2Mbps)", "a stored 3000")
        f_tap(page, "streamBitRateRow")
        verify(window.cmbListView.visible)
        compare(window.cmbListView.title, "Bit Rate")
        window.cmbListView.f_choose(2)
        f_tap(page, "streamModeRow")
        window.cmbListView.f_choose(1)
        compare(f_callsOf("uiprocDealSdk.setRtmpParams"), ["uiprocDealSdk.setRtmpParams(0, 0, 6144, 1920, 1080, 60, 30, 0, 0)",
                                                            "uiprocDealSdk.setRtmpParams(0, 0, 6144, 1920, 1080, 60, 30, 1, 0)"])
        compare(f_lastCall("uiprocOutput.setSteamParam"), "uiprocOutput.setSteamParam({birate: 6144, rotation: 1})")
        compare(f_child(page, "streamModeRow").valueText, "Portrait")
    }

    function test_remote_parameters_follow() {
        var page = f_open("qrc:/MenuForm_Output_Stream.qml")
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigRtmpParams", [8192, 1]))
        compare([page.birateIndex, page.modeIndex], [3, 1])
        verify(panelcoreProbe.emitSignal("UiprocDealSdk", "sigRtmpParams", [0, 0]))
        compare([page.birateIndex, page.modeIndex], [3, 0], "no bit rate keeps the choice")
    }

    function test_stream_states_data() {
        return [
            {"tag": "two of three", "args": [2, 2, 1, 0, 0], "states": [2, 1, 7]},
            {"tag": "more than selected", "args": [4, 1, 2, 2, 2], "states": [1, 2, 2]}
        ]
    }

    function test_stream_states(data) {
        var returns = urlReturns
        returns["UiprocDealSdk.getStreamEnable"] = true
        var page = f_open("qrc:/MenuForm_Output_Stream.qml", returns)
        verify(page.onAirSwitch.checked)
        window.streamCheck = true
        var rows = page.urlRows
        rows[5 - 1].status = 7  // c: a state reported before
        page.urlRows = rows
        verify(panelcoreProbe.emitSignal("UiprocDealStream", "sigUpdateStreamStates", data.args))
        var selected = page.urlRows.filter(function (r) { return r.select })
        compare(selected.map(function (r) { return r.status }), data.states)
        compare(page.urlRows[0].status, 0, "an unselected row")
        compare(f_child(page, "streamUrlRow2").valueText, data.states[0] === 2 ? "Success" : "Streaming....")
        compare(f_child(page, "streamUrlRow3").valueText, data.states[1] === 2 ? "Success" : "Streaming....")
    }

    function test_on_air_switch_and_key_run_the_window_action() {
        var page = f_open("qrc:/MenuForm_Output_Stream.qml", urlReturns)
        mouseClick(page.onAirSwitch)
        verify(window.streamCheck)
        compare(f_callsOf("uiprocDealSdk.setStreamEnable"), ["uiprocDealSdk.setStreamEnable(true)"])
        compare(f_callsOf("uiprocOutput.getSteamParam").length, 1)
        f_key(UiprocEnum.E_KEY_ONAIR, 1)
        f_key(UiprocEnum.E_KEY_ONAIR, 2)
        verify(!window.streamCheck)
        verify(!page.onAirSwitch.checked)
        compare(f_callsOf("uiprocDealSdk.setStreamEnable"), ["uiprocDealSdk.setStreamEnable(true)",
                                                              "uiprocDealSdk.setStreamEnable(false)"])
    }

    // The stream page opened with the disk's URL file: its time in ms and
    // the page.
    function f_openStreamPage(fileText) {
        verify(usbDisk.write("stream_url.txt", fileText))
        window.f_loadMenu("qrc:/MenuForm_Output.qml")
        wait(0)
        var start = Date.now()
        window.f_loadMenu("qrc:/MenuForm_Output_Stream.qml")
        var page = window.currentMenuForm
        verify(page !== null && page.objectName === "MenuForm_Output_Stream")
        waitForRendering(window.contentItem)
        return {"ms": Date.now() - start, "page": page}
    }

    // A hostile URL file on the disk (10,000 lines, half of them repeats)
    // opens the page as fast as a file of one line: the library takes a
    // bounded head of it, and the page builds the rows it shows. The two
    // files take turns, best of five each, so that a busy machine slows
    // both alike.
    function test_a_long_url_file_opens_the_page_as_fast_as_one_line() {
        f_window()
        var lines = []
        for (var i = 0; i < 10000; ++i)
            lines.push("rtmp://host" + (i % 5000) + ".example/live/" + "k".repeat(40))
        var manyText = lines.join("\r\n") + "\r\n"
        var oneMs = Infinity, manyMs = Infinity, many = null
        for (var round = 0; round < 5; ++round) {
            var one = f_openStreamPage("rtmp://host0.example/live/1\n")
            compare(one.page.urlRows.length, 1)
            oneMs = Math.min(oneMs, one.ms)
            many = f_openStreamPage(manyText)
            manyMs = Math.min(manyMs, many.ms)
        }
        usbDisk.unmount()
        var rows = many.page.urlRows
        verify(rows.length > 1 && rows.length <= 64, "a bounded list: " + rows.length + " rows")
        compare(rows[1].url, "rtmp://host1.example/live/" + "k".repeat(40), "in the file's order")
        verify(findChild(many.page, "streamUrlRow" + rows.length) === null, "the rows out of view are not built")
        console.log("stream page opened in " + oneMs + " ms with one URL, " + manyMs + " ms with 10,000 lines")
        verify(manyMs <= 2 * oneMs + 100, "10,000 lines: " + manyMs + " ms, one line: " + oneMs + " ms")
    }

    // Tisk: the knob walks every URL row, those out of view too: the list
    // brings the row into view for the focus, and the push knob takes it. A
    // long push on the first row, the bound URL, shows its QR code.
    SignalSpy {
        id: hints
        signalName: "hintRequested"
    }

    function test_tisk_knob_reaches_url_rows_out_of_view() {
        var urls = []
        for (var i = 1; i <= 30; ++i)
            urls.push("rtmp://host" + i + "/live")
        f_window({"CUiSystemSet_VESK_Desktop.getStreamConfig": urls,
                  "CUiOutputSet_VESK_Desktop.getStreamBindUrl": "rtmp://bound/live",
                  "CUiOutputSet_VESK_Desktop.getStreamBindInfo": {"bindUrl": "rtmp://bound/live", "play_url": "http://play/1"}})
        window.gIsTisk = true
        window.f_loadMenu("qrc:/MenuForm_Output_Stream.qml")
        var page = window.currentMenuForm
        tryCompare(page, "keyItemObj", f_child(page, "streamOnAirRow"), 2000, "the knob list starts on ON AIR")
        compare(page.keyItemArray.length, 3 + 31 + 2)
        verify(findChild(page, "streamUrlRow26") === null, "out of view at first")
        page.keyItemIndex = 3 + 25
        var row = page.keyItemObj
        compare(row.objectName, "streamUrlRow26")
        verify(row.activeFocus)
        var list = f_child(page, "streamUrlList")
        verify(row.y >= list.contentY && row.y + row.height <= list.contentY + list.height, "in view")
        tryCompare(window, "gIsFormChanging", false, 2000)
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
        compare(f_callsOf("uiprocSys.setStreamUseConfig"), ["uiprocSys.setStreamUseConfig([\"rtmp://host25/live\"])"])
        page.keyItemIndex = 3 + 31
        compare(page.keyItemObj, window.gBtnSubHome, "then the window's buttons")
        page.keyItemIndex = 3
        compare(page.keyItemObj.objectName, "streamUrlRow1")
        hints.target = window
        hints.clear()
        f_key(UiprocEnum.E_KEY_ENTER_TISK, 8)
        compare(hints.count, 1)
        compare(hints.signalArguments[0][0], "qrcode")
        compare(hints.signalArguments[0][1], ["http://play/1"])
    }

    // --- record

    function f_recordPage(disk, enough, recording) {
        return f_open("qrc:/MenuForm_Output_Record.qml", {
            "UiprocDealSdk.td_getUdiskExist": disk, "UiprocDealSdk.getUdiskEnough": enough,
            "UiprocDealSdk.getRecordEnable": recording, "UiprocDealSdk.setRecordEnable": null
        })
    }

    function test_record_gating_data() {
        return [
            {"tag": "no disk", "disk": false, "enough": false, "recording": false, "sent": []},
            {"tag": "disk full", "disk": true, "enough": false, "recording": false, "sent": []},
            {"tag": "disk with room", "disk": true, "enough": true, "recording": false, "sent": ["true"]},
            {"tag": "recording, disk full", "disk": true, "enough": false, "recording": true, "sent": ["false"]},
            {"tag": "recording, disk pulled", "disk": false, "enough": false, "recording": true, "sent": ["false"]}
        ]
    }

    function test_record_gating(data) {
        var page = f_recordPage(data.disk, data.enough, data.recording)
        compare(f_child(page, "recordDiskText").text, data.disk ? "YES" : "NO")
        compare(f_child(page, "recordEnoughText").text, data.disk && data.enough ? "YES" : "NO")
        mouseClick(f_child(page, "recordButton"))
        compare(f_callsOf("uiprocDealSdk.setRecordEnable").map(function (c) { return c.split("(")[1].split(",")[0] }),
                data.sent)
        f_tap(page, "recordFormatRow")
        compare(window.messageBox.visible, data.disk && !data.recording && data.sent.length === 0,
                "format only with a disk and no recording")
    }

    function test_a_recording_started_on_the_page_polls_the_disk() {
        var page = f_recordPage(true, true, false)
        verify(!page.diskPoll.running)
        mouseClick(f_child(page, "recordButton"))
        verify(window.recordCheck)
        verify(page.diskPoll.running)
    }

    function test_format_yes_checks_the_recording_again() {
        var page = f_recordPage(true, true, false)
        f_tap(page, "recordFormatRow")
        compare(window.messageBox.text, "Format the Udisk?")
        window.recordCheck = true  // a remote client started a recording meanwhile
        mouseClick(f_item("messageRightButton"))
        compare(f_callsOf("uiprocSys.setUdiskReset"), [])
        window.recordCheck = false
        // The recording's saving hint covers the window until the engine has
        // closed the file: here it closed at once.
        compare(String(window.loaderMaskHint.source), "qrc:/Public/PublicUdiskHint.qml")
        window.loaderMaskHint.source = ""
        f_tap(page, "recordFormatRow")
        mouseClick(f_item("messageRightButton"))
        compare(f_callsOf("uiprocSys.setUdiskReset"), ["uiprocSys.setUdiskReset()"])
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "updateUdiskFormatFinish", []))
        compare(window.messageBox.text, "Format Udisk Completed")
        compare(page.spaceText, "None")
    }

    function test_disk_information() {
        var page = f_recordPage(true, true, false)
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "updateUdiskInfo",
                                         ["16.0G", "4.0G", "12.0G", "03:15", 195, 25]))
        compare([page.spaceText, page.percent, page.leftMin], ["4.0G/16.0G", 25, 195])
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "updateUdiskInfo", ["", "", "", "", 0, 0]))
        compare([page.spaceText, page.percent, page.leftMin], ["4.0G/16.0G", 25, 195], "an empty total changes nothing")
        verify(panelcoreProbe.emitSignal("UiprocDealRecord", "sigUpdateRecordTime", ["000:01:05"]))
        compare(f_child(page, "recordTimeText").text, "000:01:05")
    }

    // --- NDI

    function test_ndi_switch_starts_with_the_device_address() {
        var page = f_open("qrc:/MenuForm_Output_NDI.qml", {"UiprocDealSdk.startNDIStreamPush": true})
        window.devIP = "10.0.0.5"
        window.gIsTisk = false
        mouseClick(page.ndiSwitch)
        compare(f_callsOf("uiprocDealSdk.startNDIStreamPush"),
                ["uiprocDealSdk.startNDIStreamPush({bps: 8192, gop: 30, isH265: false, name: \"kova-quarn sdi10.0.0.5\"})"])
        compare(f_lastCall("uiprocOutput.setNDIPushStreamParams"),
                "uiprocOutput.setNDIPushStreamParams({bps: 8192, gop: 30, isH265: false, state: true})")
        f_clearCalls()
        f_tap(page, "ndiGopRow")
        window.cmbListView.f_choose(0)
        compare(f_calls(), ["uiprocOutput.setNDIPushStreamParams({bps: 8192, gop: 2, isH265: false, state: true})"],
                "a pick while on is only stored")
        wait(50)
        verify(page.ndiSwitch.checked, "a sender that started keeps the switch on")
    }

    function test_ndi_sender_that_did_not_start_turns_the_switch_off() {
        var page = f_open("qrc:/MenuForm_Output_NDI.qml", {"UiprocDealSdk.startNDIStreamPush": false})
        mouseClick(page.ndiSwitch)
        tryCompare(page.ndiSwitch, "checked", false, 2000)
        compare(f_lastCall("uiprocOutput.setNDIPushStreamParams"),
                "uiprocOutput.setNDIPushStreamParams({bps: 8192, gop: 30, isH265: false, state: false})")
    }

    function test_ndi_stored_record_shows() {
        var page = f_open("qrc:/MenuForm_Output_NDI.qml", {"CUiOutputSet_VESK_Desktop.getNDIPushStreamParams":
                                                             {"state": false, "gop": 60, "bps": 3000, "isH265": true}})
        compare(f_child(page, "ndiBitRateRow").valueText, "Low(2Mbps)")
        compare(f_child(page, "ndiGopRow").valueText, "60")
        compare(f_child(page, "ndiCodecRow").valueText, "H265")
        verify(!page.ndiSwitch.checked)
    }

    // --- USB2 mode

    function test_usb2_mode_data() {
        return [
            {"tag": "Record", "from": 0, "row": 2, "calls": ["uiprocSys.setUsb2Mode(1)"]},
            {"tag": "UVC Output", "from": 1, "row": 1,
             "calls": ["uiprocSys.setUsb2Mode(0)", "uiprocDealSdk.setUsb2UvcOri(1)"]},
            {"tag": "the marked mode", "from": 2, "row": 3, "calls": []}
        ]
    }

    function test_usb2_mode(data) {
        var page = f_open("qrc:/MenuForm_Setting_Usb2Mode.qml", {"CUiSystemSet_VESK_Desktop.getUsb2Mode": data.from})
        f_tap(page, "usb2Row" + data.row)
        compare(f_calls(), [], "nothing before the warning is confirmed")
        if (data.calls.length > 0) {
            compare(window.messageBox.text, "Make sure USB2 disconnects before switch!")
            mouseClick(f_item("messageRightButton"))
        }
        compare(f_calls(), data.calls)
        compare(page.selMode, data.row - 1)
    }

    // --- T-bar calibration

    function test_calibration_answer_data() {
        return [
            {"tag": "first step refused", "answer": [0, 0xFF, 0], "text": "Calibrating falied! plesse recalibrate"},
            {"tag": "second step refused", "answer": [0, 0, 0xFF], "text": "Calibrating falied! plesse recalibrate"},
            {"tag": "done", "answer": [0, 1, 1], "text": "Calibration successful"},
            {"tag": "first step echoed", "answer": [0, 0, 1], "text": ""}
        ]
    }

    function test_calibration_answer(data) {
        var page = f_open("qrc:/MenuForm_Setting_TBar.qml")
        mouseClick(page.switch1)
        mouseClick(page.switch2)
        compare(f_calls(), ["uiprocSys.setTbarFaderOnoff(0, 0, 1)", "uiprocSys.setTbarFaderOnoff(0, 1, 1)"])
        verify(panelcoreProbe.emitSignal("CUiSystemSet_VESK_Desktop", "updateTbarFaderOnoff", data.answer))
        compare(window.messageBox.visible, data.text !== "")
        if (data.text !== "") {
            compare(window.messageBox.title, "Calibration")
            compare(window.messageBox.text, data.text)
        }
        var reset = data.text !== ""
        compare([page.switch1.checked, page.switch2.checked], reset ? [false, false] : [true, true])
        compare(page.switch2.enabled, !reset)
    }

    function test_switch_two_only_after_switch_one() {
        var page = f_open("qrc:/MenuForm_Setting_TBar.qml")
        mouseClick(page.switch2)
        verify(!page.switch2.checked)
        compare(f_calls(), [])
        wait(500)  // no double click
        mouseClick(page.switch1)
        verify(page.switch1.checked, "switch 1")
        verify(page.switch2.enabled)
        wait(500)
        mouseClick(page.switch1)
        verify(!page.switch2.enabled)
        compare(f_calls(), ["uiprocSys.setTbarFaderOnoff(0, 0, 1)"], "turning it off sends nothing")
    }

    function test_tbar_moves_are_ignored_on_the_page() {
        f_open("qrc:/MenuForm_Setting_TBar.qml")
        var before = window.toSetTBarValue
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateTBarValue", [500]))
        compare(f_calls(), [])
        compare(window.key_TBar_Moving, true)
        compare(window.toSetTBarValue, before)
    }

    // --- pictures

    function test_pages_as_pictures_data() {
        return ["MenuForm_Output", "MenuForm_Output_Source", "MenuForm_Output_Resolution", "MenuForm_Output_Stream",
                "MenuForm_Output_Record", "MenuForm_Output_NDI", "MenuForm_Setting_Usb2Mode", "MenuForm_Setting_TBar"]
                .map(function (p) { return {"tag": p, "page": p} })
    }

    // Each page drawn: its first row stands where the page is (not the
    // window's background), and the record page's button shows the start
    // picture (a red dot) until recording, then the stop picture.
    function test_pages_as_pictures(data) {
        var page = f_open("qrc:/" + data.page + ".qml", urlReturns)
        if (page.f_setType)
            page.f_setType(1)
        f_grabShown("output_" + data.page)
        verify(!f_near(f_shownPixel(page, 700, 40), "#FF1A1C1E", 10), "the page's first row is drawn")
        if (data.page !== "MenuForm_Output_Record")
            return
        var button = findChild(page, "recordButton")
        var dot = f_shownPixel(button, button.width / 2, 8 + button.height * 0.55 / 2)
        verify(f_near(dot, "#FFE02020", 40), "the start picture's red dot: " + dot)
        window.recordCheck = true
        f_grabShown("output_record_running")
        var square = f_shownPixel(button, button.width / 2, 8 + button.height * 0.55 / 2)
        verify(f_near(square, "#FFFFFFFF", 40), "the stop picture's white square on red: " + square)
    }
}

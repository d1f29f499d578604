import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// Video follows audio: the settings page shows and sends the switcher's
// times in its units, and the rule table sends whole rule lists, special rules
// as base settings, and one list for a burst of switch flips.
WindowTestCase {
    name: "Vfa"

    property var page: null

    function f_settings(base) {
        f_window()
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu("qrc:/MenuForm_Setting_VFA.qml")
        page = window.loaderMenu.item
        compare(page.objectName, "MenuForm_Setting_VFA")
        verify(f_calls().indexOf("uiprocScene.getVFASceneInfo()") >= 0)
        if (base)
            verify(panelcoreProbe.emitSignal("UiprocScene", "updateVFABaseInfo", [base]))
        f_clearCalls()
    }

    function f_rule(source, level, view, enable) {
        return {"audioInputIndex": source, "audioAvalidLevel": level, "viewIndex": view, "itemVisible": 1,
                "itemEnable": enable}
    }

    function f_ruleText(r) {
        return "{audioAvalidLevel: " + r.audioAvalidLevel + ", audioInputIndex: " + r.audioInputIndex
                + ", itemEnable: " + r.itemEnable + ", itemVisible: 1, viewIndex: " + r.viewIndex + "}"
    }

    // The rule table as the switcher reports it: rule i is source i at -(20 + i) dB to view i, on.
    function f_table() {
        f_settings({"vfaOnoff": 1, "stableTime": 300, "maintainTime": 2000, "silenceView": 4, "silenceViewEnable": 1,
                    "commonView": 7, "commonViewEnable": 0})
        var advanced = findChild(page, "advancedRow")
        mouseClick(advanced, 20, 20)
        page = window.loaderBackground.item
        compare(page.objectName, "MenuForm_VFA")
        var calls = f_calls()
        verify(calls.indexOf("uiprocScene.getVFASceneBaseInfoFromMd()") >= 0)
        verify(calls.indexOf("uiprocScene.getVFASceneItemInfoFromMd()") >= 0)
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateVFABaseInfo",
                                         [{"silenceView": 4, "silenceViewEnable": 1, "commonView": 7, "commonViewEnable": 0}]))
        for (var i = 0; i < 9; ++i)
            verify(panelcoreProbe.emitSignal("UiprocScene", "updateVFAItemInfo", [f_rule(i, 20 + i, i, 1)]))
        // The rows are placed at the next frame.
        tryVerify(function () { var last = findChild(page, "vfaRow10"); return last && last.y > 0 }, 2000)
        f_clearCalls()
    }

    function f_cellText(row, cell) {
        return findChild(findChild(findChild(page, "vfaRow" + row), cell), "text").text
    }

    function f_tapCell(row, cell) {
        var item = findChild(findChild(page, "vfaRow" + row), cell)
        verify(item && item.visible, "row " + row + " " + cell)
        mouseClick(item, 20, 20)
    }

    function test_switch_off_shows_only_the_switch() {
        f_settings({"vfaOnoff": 0, "stableTime": 300, "maintainTime": 2000})
        verify(!findChild(page, "timeRow0").visible)
        verify(!findChild(page, "timeRow1").visible)
        verify(!findChild(page, "advancedRow").visible)
        mouseClick(findChild(page, "vfaSwitch"))
        compare(f_callsOf("uiprocScene.setVFASceneBaseInfo"), ["uiprocScene.setVFASceneBaseInfo({vfaOnoff: 1})"])
        verify(findChild(page, "timeRow0").visible)
        verify(findChild(page, "advancedRow").visible)
    }

    function test_reported_times_show_in_their_units_data() {
        return [
            {"tag": "defaults", "stable": 300, "maintain": 2000, "shown": ["0.3s", "2s"]},
            {"tag": "live 3500 ms shows 3s", "stable": 1000, "maintain": 3500, "shown": ["1s", "3s"]},
            {"tag": "beyond the sliders", "stable": 5000, "maintain": 60000, "shown": ["1s", "10s"]}
        ]
    }

    function test_reported_times_show_in_their_units(d) {
        f_settings({"vfaOnoff": 1, "stableTime": d.stable, "maintainTime": d.maintain})
        compare(findChild(page, "timeText0").text, d.shown[0])
        compare(findChild(page, "timeText1").text, d.shown[1])
    }

    // The times on the wire, in the switcher's ms: the detection slider
    // counts tenths of a second (v x 100 out, / 100 back), the live slider
    // seconds (v x 1000 out, / 1000 back); a value sent comes back as the
    // same slider value.
    function test_time_wire_values_data() {
        var rows = []
        var cases = [[0, 0], [1, 100], [3, 300], [7, 700], [10, 1000]]
        for (var i = 0; i < cases.length; ++i) {
            rows.push({"tag": "detection " + cases[i][0], "row": 0, "v": cases[i][0], "field": "stableTime",
                       "ms": cases[i][1], "shown": cases[i][0] / 10 + "s"})
            rows.push({"tag": "live " + cases[i][0], "row": 1, "v": cases[i][0], "field": "maintainTime",
                       "ms": cases[i][0] * 1000, "shown": cases[i][0] + "s"})
        }
        return rows
    }

    function test_time_wire_values(d) {
        f_settings({"vfaOnoff": 1, "stableTime": 500, "maintainTime": 5000})
        findChild(page, "timeSlider" + d.row).value = d.v
        page.f_send(d.row)  // as the drag's end does
        var sent = f_callsOf("uiprocScene.setVFASceneBaseInfo")
        compare(sent[sent.length - 1], "uiprocScene.setVFASceneBaseInfo({" + d.field + ": " + d.ms + "})")
        var back = {}
        back[d.field] = d.ms
        verify(panelcoreProbe.emitSignal("UiprocScene", "updateVFABaseInfo", [back]))
        compare(page.f_rowValue(d.row), d.v)
        compare(findChild(page, "timeText" + d.row).text, d.shown)
    }

    // The switcher counts the detection time in ms: 0.4 s goes out as 400.
    function test_zoom_keys_send_each_time_in_ms_after_release() {
        f_settings({"vfaOnoff": 1, "stableTime": 300, "maintainTime": 2000})
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 1)
        f_key(UiprocEnum.E_KEY_ZOOM_OUT, 2)
        compare(findChild(page, "timeText0").text, "0.4s")
        compare(f_callsOf("uiprocScene.setVFASceneBaseInfo"), [])
        tryCompare(page, "pressTimes", 0)
        tryVerify(function () { return f_callsOf("uiprocScene.setVFASceneBaseInfo").length === 1 }, 2000)
        compare(f_callsOf("uiprocScene.setVFASceneBaseInfo"), ["uiprocScene.setVFASceneBaseInfo({stableTime: 400})"])
        // A joystick move down selects the live time; ZOOM IN lowers it.
        page.f_btn_Bar_XY_Clicked(0x00, 0, 40)
        compare(page.selectedRow, 1)
        f_clearCalls()
        f_key(UiprocEnum.E_KEY_ZOOM_IN, 1)
        f_key(UiprocEnum.E_KEY_ZOOM_IN, 2)
        tryVerify(function () { return f_callsOf("uiprocScene.setVFASceneBaseInfo").length === 1 }, 2000)
        compare(f_callsOf("uiprocScene.setVFASceneBaseInfo"), ["uiprocScene.setVFASceneBaseInfo({maintainTime: 1000})"])
        compare(findChild(page, "timeText1").text, "1s")
    }

    function test_table_shows_special_rows_then_the_switchers_rules() {
        f_table()
        compare(page.rows.length, 11)
        compare(f_cellText(0, "sourceCell"), "UNREACHED")
        compare(f_cellText(1, "sourceCell"), "CONCURRENT")
        compare(f_cellText(0, "levelCell"), "/")
        compare(f_cellText(0, "viewCell"), "VIEW5")
        compare(f_cellText(1, "viewCell"), "VIEW8")
        compare(String(findChild(findChild(page, "vfaRow1"), "check").source), "qrc:/pic/pic/control/list_item_normal.png")
        compare(f_cellText(2, "sourceCell"), "HDMI1")
        compare(f_cellText(2, "levelCell"), "-20")
        compare(f_cellText(10, "sourceCell"), "LINE")
        compare(f_cellText(10, "viewCell"), "VIEW9")
    }

    function test_yes_on_a_rule_sends_all_nine() {
        f_table()
        f_tapCell(3, "levelCell")
        var dialog = findChild(page, "vfaItemDialog")
        verify(dialog.visible)
        compare(dialog.indexes, [1, 21, 1])
        dialog.f_choose(0, 8)
        dialog.f_choose(1, 0)
        dialog.f_choose(2, 15)
        mouseClick(findChild(dialog, "vfaItemYes"))
        verify(!dialog.visible)
        var sent = f_callsOf("uiprocScene.setVFASceneItemInfo")
        compare(sent.length, 1)
        var rules = []
        for (var i = 0; i < 9; ++i)
            rules.push(f_ruleText(i === 1 ? f_rule(8, 0, 15, 1) : f_rule(i, 20 + i, i, 1)))
        compare(sent[0], "uiprocScene.setVFASceneItemInfo({itemInfo: [" + rules.join(", ") + "]})")
        compare(f_cellText(3, "sourceCell"), "LINE")
        compare(f_cellText(3, "levelCell"), "0")
    }

    function test_special_rows_send_their_view_and_keep_their_name_data() {
        return [
            {"tag": "no source", "row": 0, "call": "uiprocScene.setVFASceneBaseInfo({silenceView: 2})", "name": "UNREACHED"},
            {"tag": "several", "row": 1, "call": "uiprocScene.setVFASceneBaseInfo({commonView: 2})", "name": "CONCURRENT"}
        ]
    }

    function test_special_rows_send_their_view_and_keep_their_name(d) {
        f_table()
        f_tapCell(d.row, "viewCell")
        var dialog = findChild(page, "vfaItemDialog")
        verify(dialog.viewOnly)
        dialog.f_choose(0, 3)
        dialog.f_choose(2, 2)
        dialog.f_yes()
        compare(f_calls().filter(function (c) { return c.indexOf("uiprocScene.setVFA") === 0 }), [d.call])
        compare(f_cellText(d.row, "sourceCell"), d.name)
        compare(f_cellText(d.row, "viewCell"), "VIEW3")
    }

    function test_three_flips_within_500_ms_send_once() {
        f_table()
        // A longer pause than the page's 500 ms, so that a slow machine
        // still flips three times within it; each flip restarts it all the same.
        page.flipSendMs = 1500
        f_tapCell(2, "enableCell")
        f_tapCell(4, "enableCell")
        f_tapCell(2, "enableCell")
        compare(f_callsOf("uiprocScene.setVFASceneItemInfo"), [])
        tryVerify(function () { return f_callsOf("uiprocScene.setVFASceneItemInfo").length > 0 }, 5000)
        wait(page.flipSendMs + 200)
        var sent = f_callsOf("uiprocScene.setVFASceneItemInfo")
        compare(sent.length, 1)
        verify(sent[0].indexOf(f_ruleText(f_rule(2, 22, 2, 0))) > 0)
        verify(sent[0].indexOf(f_ruleText(f_rule(0, 20, 0, 1))) > 0)
        // The special rows' switches go out at once, as base settings.
        f_clearCalls()
        f_tapCell(1, "enableCell")
        compare(f_callsOf("uiprocScene.setVFASceneBaseInfo"), ["uiprocScene.setVFASceneBaseInfo({commonViewEnable: 1})"])
    }

    function test_no_outside_touch_and_menu_close_the_dialog_unchanged_data() {
        return [{"tag": "NO"}, {"tag": "outside"}, {"tag": "MENU"}]
    }

    function test_no_outside_touch_and_menu_close_the_dialog_unchanged(d) {
        f_table()
        f_tapCell(5, "sourceCell")
        var dialog = findChild(page, "vfaItemDialog")
        verify(dialog.visible)
        dialog.f_choose(2, 12)
        if (d.tag === "NO")
            mouseClick(findChild(dialog, "vfaItemNo"))
        else if (d.tag === "outside")
            mouseClick(dialog, 10, 10)
        else
            f_press(UiprocEnum.E_KEY_MENU)
        verify(!dialog.visible)
        compare(f_callsOf("uiprocScene.setVFASceneItemInfo"), [])
        compare(f_cellText(5, "viewCell"), "VIEW4")
        compare(window.loaderBackground.item, page)
    }

    function test_back_returns_to_the_settings_page() {
        f_table()
        mouseClick(findChild(page, "vfaBack"))
        compare(window.loaderMenu.item.objectName, "MenuForm_Setting_VFA")
        verify(!window.loaderBackground.visible)
    }

    // The SDI build names a source by its input's connector: the table asks
    // for the connectors and renames a source when one is reported.
    function test_sdi_build_names_sources_by_connector_data() {
        return [{"tag": "SDI build", "version": UiprocEnum.E_VT_CUSTOM_SDI, "asks": true, "second": "SDI2"},
                {"tag": "other build", "version": UiprocEnum.E_VT_CUSTOM_NO_SDI, "asks": false, "second": "HDMI2"}]
    }

    function test_sdi_build_names_sources_by_connector(d) {
        f_window()
        window.gVersionType = d.version
        window.f_loadBackground("qrc:/MenuForm_VFA.qml")
        page = window.loaderBackground.item
        compare(page.objectName, "MenuForm_VFA")
        compare(f_calls().indexOf("uiprocInput.getInputSource()") >= 0, d.asks)
        for (var i = 0; i < 9; ++i)
            verify(panelcoreProbe.emitSignal("UiprocScene", "updateVFAItemInfo", [f_rule(i, 20, i, 1)]))
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigUpdateInputSource", [1, 1]))
        verify(panelcoreProbe.emitSignal("CUiInputSet_VESK_Desktop", "sigUpdateInputSource", [0, 0]))
        tryVerify(function () { var row = findChild(page, "vfaRow3"); return row && row.y > 0 }, 2000)
        // Rows 2 and 3 hold the rules of sources 0 and 1.
        compare(f_cellText(2, "sourceCell"), "HDMI1")
        compare(f_cellText(3, "sourceCell"), d.second)
        compare(f_cellText(6, "sourceCell"), "MEDIA")
        compare(findChild(page, "vfaItemDialog").sourceNames[1], d.second)
    }

    // A time row's arrows select the row and step it; the time goes out
    // once when the arrow is let go.
    function test_time_row_arrows_select_step_and_send_once() {
        f_settings({"vfaOnoff": 1, "stableTime": 300, "maintainTime": 2000})
        // The rows are placed at the next frame.
        tryVerify(function () { return findChild(page, "timeRow1").y > 0 }, 2000)
        var slider = findChild(page, "timeSlider1")
        var add = findChild(slider, "addArrow")
        verify(add.visible)
        mousePress(add, add.width / 2, add.height / 2)
        compare(page.selectedRow, 1)
        compare(page.live, 3)
        compare(f_callsOf("uiprocScene.setVFASceneBaseInfo"), [])
        mouseRelease(add, add.width / 2, add.height / 2)
        compare(f_callsOf("uiprocScene.setVFASceneBaseInfo"), ["uiprocScene.setVFASceneBaseInfo({maintainTime: 3000})"])
        var reduce = findChild(findChild(page, "timeSlider0"), "reduceArrow")
        mouseClick(reduce, reduce.width / 2, reduce.height / 2)
        compare(page.selectedRow, 0)
        compare(page.detection, 2)
        compare(f_callsOf("uiprocScene.setVFASceneBaseInfo").length, 2)
    }
}

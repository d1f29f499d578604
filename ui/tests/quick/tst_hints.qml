import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The record-saving hint: shown when a recording stops outside standby, and
// kept until the engine has closed the file (at least 8.55 s, at most 60 s).
WindowTestCase {
    name: "Hints"

    function f_stopRecording(standby) {
        f_window({"UiprocDealSdk.getRecordEnable": true})
        window.gIsStandBy = standby
        window.recordCheck = true
        window.f_RecordBtnClick(false)
    }

    function f_hint() {
        return window.loaderMaskHint.item
    }

    function test_no_saving_hint_in_standby() {
        f_stopRecording(true)
        compare(String(window.loaderMaskHint.source), "")
    }

    // The hint goes only once the engine says the recording has ended.
    function test_saving_hint_waits_for_the_engine() {
        f_stopRecording(false)
        compare(String(window.loaderMaskHint.source), "qrc:/Public/PublicUdiskHint.qml")
        var hint = f_hint()
        hint.frameMs = 10
        tryVerify(function () { return hint.changes >= hint.minChanges + 5 }, 3000)
        verify(window.loaderMaskHint.item === hint, "still recording: the hint stays past 8.55 s")
        panelcoreProbe.setReturn("UiprocDealSdk.getRecordEnable", false)
        tryCompare(window.loaderMaskHint, "source", "", 2000)
    }

    function test_saving_hint_stays_the_minimum_time() {
        f_window({"UiprocDealSdk.getRecordEnable": false})
        window.recordCheck = true
        window.f_RecordBtnClick(false)
        var hint = f_hint()
        hint.frameMs = 20
        wait(200)
        verify(window.loaderMaskHint.item === hint, "8.55 s at the least")
        tryCompare(window.loaderMaskHint, "source", "", 3000)
    }

    function test_saving_hint_gives_up_after_the_maximum() {
        f_stopRecording(false)
        var hint = f_hint()
        hint.frameMs = 10
        hint.maxMs = 400
        tryCompare(window.loaderMaskHint, "source", "", 3000)
    }

    function test_progress_picture_turns() {
        f_stopRecording(false)
        var hint = f_hint()
        var picture = findChild(hint, "progressPicture")
        compare(String(picture.source), "qrc:/pic/pic/indeterminate1.png")
        hint.frameMs = 10
        tryVerify(function () { return String(picture.source) === "qrc:/pic/pic/indeterminate6.png" }, 2000)
        tryVerify(function () { return String(picture.source) === "qrc:/pic/pic/indeterminate1.png" }, 2000)
    }

    // The loader's rules for the long operations' hints, as rows of steps:
    // [property, value] set in turn, then the page the loader shows.
    function test_loader_rules_data() {
        var U = "qrc:/Public/PublicUpdateHint.qml", F = "qrc:/Public/PublicFactoryHint.qml"
        var O = "qrc:/Public/PublicOutputSetHint.qml", S = "qrc:/Public/PublicUdiskHint.qml"
        return [
            {tag: "update", steps: [["isUpgrading", true]], page: U, waiting: true},
            {tag: "update ends", steps: [["isUpgrading", true], ["isUpgrading", false]], page: "", waiting: false},
            {tag: "factory reset", steps: [["isFactoring", true]], page: F, waiting: true},
            {tag: "factory reset ends", steps: [["isFactoring", true], ["isFactoring", false]], page: "", waiting: false},
            {tag: "factory reset ends during an update",
             steps: [["isFactoring", true], ["isUpgrading", true], ["isFactoring", false]], page: U, waiting: true},
            {tag: "output change", steps: [["isOutputSetting", true]], page: O, waiting: true},
            {tag: "output change ends", steps: [["isOutputSetting", true], ["isOutputSetting", false]], page: "",
             waiting: false},
            {tag: "output change over another hint keeps it",
             steps: [["isFactoring", true], ["isOutputSetting", true]], page: F, waiting: true},
            {tag: "output change ends during an update",
             steps: [["isUpgrading", true], ["isOutputSetting", true], ["isOutputSetting", false]], page: U,
             waiting: true},
            {tag: "recording stops", steps: [["recordCheck", true], ["recordCheck", false]], page: S, waiting: false},
            {tag: "recording stops in standby", steps: [["gIsStandBy", true], ["recordCheck", true],
                                                       ["recordCheck", false]], page: "", waiting: false},
            {tag: "recording stopped by an update keeps the update's hint",
             steps: [["recordCheck", true], ["isUpgrading", true], ["recordCheck", false]], page: U, waiting: true},
        ]
    }

    function test_loader_rules(data) {
        f_window({"UiprocDealSdk.getRecordEnable": true})
        for (var i = 0; i < data.steps.length; ++i)
            window[data.steps[i][0]] = data.steps[i][1]
        compare(String(window.loaderMaskHint.source), data.page)
        compare(window.isWaiting, data.waiting)
    }

    // Panel keys wait while the update's hint shows: MENU opens nothing and
    // nothing is sent.
    function test_keys_wait_during_an_update() {
        f_window()
        window.isUpgrading = true
        var before = window.windowNav.menuSource
        f_clearCalls()
        f_press(UiprocEnum.E_KEY_MENU)
        f_press(UiprocEnum.E_KEY_TAKE)
        compare(window.windowNav.menuSource, before)
        compare(panelcoreProbe.calls(), [])
        window.isUpgrading = false
        verify(!window.isWaiting)
    }

    function test_update_texts_data() {
        return [
            {tag: "running", code: 0, line1: "Update in progress ....", error: ""},
            {tag: "board failed", code: 1, line1: "Update in progress ....", error: "Bin update error, Please restart"},
            {tag: "file broken", code: 2, line1: "Update in progress ....", error: "Upadate file broken"},
        ]
    }

    function test_update_texts(data) {
        f_window()
        window.updateCode = data.code
        window.isUpgrading = true
        var hint = f_hint()
        compare(findChild(hint, "hintLine1").text, data.line1)
        compare(findChild(hint, "hintLine2").text, "Keep your device powered on!")
        compare(findChild(hint, "hintError").text, data.error)
        compare(findChild(hint, "hintError").visible, data.error !== "")
        compare(findChild(hint, "progressPicture").visible, data.error === "")
    }

    // The progress picture turns while its operation runs, and stops after.
    function test_factory_hint_turns_while_resetting() {
        f_window()
        window.isFactoring = true
        var hint = f_hint()
        compare(findChild(hint, "hintLine1").text, "Factory reset in progress ....")
        hint.frameMs = 10
        var picture = findChild(hint, "progressPicture")
        tryVerify(function () { return String(picture.source) === "qrc:/pic/pic/indeterminate4.png" }, 2000)
        window.isFactoring = false
        compare(String(window.loaderMaskHint.source), "")
    }

    // The output hint covers the window until the output reports its format set.
    function test_output_hint_until_the_format_is_set() {
        f_window()
        window.isOutputSetting = true
        compare(findChild(f_hint(), "hintLine1").text, "Output resolution is setting ....")
        verify(panelcoreProbe.emitSignal("CUiOutputSet_VESK_Desktop", "updateOutputFormatFinish", []))
        compare(String(window.loaderMaskHint.source), "")
    }
}

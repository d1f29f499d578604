import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The record-saving hint: shown when a recording stops outside standby, for
// 8.55 s; the loader's rules for the other long operations' hints.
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

    // The hint ends at the 19th change of its picture (8.55 s at its 450 ms
    // a change), whether or not the engine records again by then; no change
    // is shown after it.
    function test_saving_hint_ends_at_the_19th_change_data() {
        return [{"tag": "recording again", "recording": true}, {"tag": "not recording", "recording": false}]
    }

    function test_saving_hint_ends_at_the_19th_change(data) {
        f_window({"UiprocDealSdk.getRecordEnable": data.recording})
        window.recordCheck = true
        window.recordCheck = false
        var hint = f_hint()
        var shown = []
        hint.changesChanged.connect(function () {
            if (window.loaderMaskHint.item === hint)
                shown.push(hint.changes)
        })
        hint.frameMs = 20
        tryCompare(window.loaderMaskHint, "source", "", 3000)
        compare(shown[shown.length - 1], 19, shown.join(" "))
        for (var i = 1; i < shown.length; ++i)
            verify(shown[i] > shown[i - 1], shown.join(" "))
    }

    // A window too busy to run its timers (held here for 19 changes' time)
    // loses the changes it could not show: the hint still ends on time, at
    // the next tick, not 19 ticks later.
    function test_a_busy_window_does_not_hold_the_saving_hint() {
        f_window({"UiprocDealSdk.getRecordEnable": true})
        window.recordCheck = true
        window.recordCheck = false
        var hint = f_hint()
        var shown = []
        hint.changesChanged.connect(function () { shown.push(hint.changes) })
        hint.frameMs = 20
        tryVerify(function () { return shown.length > 0 }, 3000, "the timers run")
        var busyUntil = Date.now() + 30 * hint.frameMs
        while (Date.now() < busyUntil) {}
        tryCompare(window.loaderMaskHint, "source", "", 3000)
        compare(shown[shown.length - 1], 19)
        verify(shown.length < 19, "the changes shown: " + shown.join(" "))
    }

    // RECORD, its stop and RECORD again while the hint shows: once the hint
    // has ended, a touch on the multiview's REC area asks to stop the new
    // recording (the hint's touch blocker has gone with it).
    function test_a_touch_on_rec_after_the_hint_asks_to_stop_the_new_recording() {
        f_window({"UiprocDealSdk.getRecordEnable": true})
        window.windowNav.f_showHomeWithMultiview()
        tryVerify(function () {
            return window.loaderBackground.item && window.loaderBackground.item.objectName === "MainFormPvw"
        })
        window.recordCheck = true
        window.recordCheck = false
        var hint = f_hint()
        window.recordCheck = true
        hint.frameMs = 20
        tryCompare(window.loaderMaskHint, "source", "", 3000)
        mouseClick(window.contentItem, 2 * 480 + 240 + (window.width - 1920) / 2, 810 + 135)
        tryVerify(function () { return window.messageBox.isDialogOpen }, 3000, "a question")
        compare(window.messageBox.messageId, 101)
        compare(window.messageBox.text, "Stop Record?")
    }

    // The picture turns through its six frames, one a change, 6 back to 1.
    function test_progress_picture_turns() {
        f_stopRecording(false)
        var hint = f_hint()
        hint.frameMs = 100000  // the test makes the changes
        var picture = findChild(hint, "progressPicture")
        var shown = [String(picture.source)]
        for (var change = 1; change <= 7; ++change) {
            hint.f_change(change)
            shown.push(String(picture.source))
        }
        compare(shown, [1, 2, 3, 4, 5, 6, 1, 2].map(function (f) { return "qrc:/pic/pic/indeterminate" + f + ".png" }))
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

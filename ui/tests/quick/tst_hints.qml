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
}

import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The window's message box: answers per kind of box, self-hiding boxes, the
// id a confirmation reports, and the cloud binding's countdown.
WindowTestCase {
    name: "MessageBox"

    property var box: null
    property var answers: []

    Connections {
        target: box
        ignoreUnknownSignals: true
        function onMessageYes(id) { answers = answers.concat(["yes " + id]) }
        function onMessageNo(id) { answers = answers.concat(["no " + id]) }
        function onMessageOK(id) { answers = answers.concat(["ok " + id]) }
        function onMessageAutoHide(id) { answers = answers.concat(["hide " + id]) }
    }

    function f_box() {
        f_window()
        box = window.messageBox
        answers = []
        return box
    }

    function cleanup() {
        box = null
    }

    function f_open(kind) {
        switch (kind) {
        case "question": box.f_messageText(100, "Tips", "Start Record?"); break
        case "ok": box.f_messageOkText("Tips", "Done"); break
        case "okWithId": box.f_messageOkTextWithID("Tips", "Reset", 131); break
        case "auto": box.f_messageAutoCancelTextWithID(7, "Tips", "Saved"); break
        case "next": box.f_messageNext(122, "Bind", "Rebind the device?"); break
        }
    }

    function f_touch(where) {
        if (where === "right")
            mouseClick(f_item("messageRightButton"))
        else if (where === "left")
            mouseClick(f_item("messageLeftButton"))
        else
            mouseClick(window.contentItem, 100, 100)  // outside the box
    }

    function test_answers_per_kind_data() {
        return [
            {"tag": "question YES", "kind": "question", "touch": "right", "answers": ["yes 100"], "open": false},
            {"tag": "question NO", "kind": "question", "touch": "left", "answers": ["no 100"], "open": false},
            {"tag": "question outside", "kind": "question", "touch": "outside", "answers": ["no -1"], "open": false},
            {"tag": "ok YES", "kind": "ok", "touch": "right", "answers": ["ok 0"], "open": false},
            {"tag": "ok outside", "kind": "ok", "touch": "outside", "answers": ["no -1"], "open": false},
            {"tag": "ok with id YES", "kind": "okWithId", "touch": "right", "answers": ["ok 131"], "open": false},
            {"tag": "ok with id outside", "kind": "okWithId", "touch": "outside", "answers": [], "open": true},
            {"tag": "self-hiding outside", "kind": "auto", "touch": "outside", "answers": [], "open": true},
            {"tag": "binding step right", "kind": "next", "touch": "right", "answers": ["yes 122"], "open": false},
            {"tag": "binding step left", "kind": "next", "touch": "left", "answers": ["no 122"], "open": false}
        ]
    }

    function test_answers_per_kind(data) {
        f_box()
        f_open(data.kind)
        verify(box.visible)
        compare(window.currentBgForm, box, "the open box has the panel")
        verify(window.publicForm.isShowSubForm)
        f_touch(data.touch)
        compare(answers, data.answers)
        compare(box.visible, data.open)
        if (!data.open) {
            verify(!window.publicForm.isShowSubForm)
            verify(window.currentBgForm !== box)
        }
    }

    function test_button_texts_data() {
        return [
            {"tag": "question", "kind": "question", "left": "NO", "right": "YES", "leftShown": true},
            {"tag": "ok", "kind": "ok", "right": "YES", "leftShown": false},
            {"tag": "wait for the platform", "id": 121, "left": "Cancel", "right": "Done", "leftShown": true},
            {"tag": "rebind", "id": 122, "left": "Cancel", "right": "ReBind", "leftShown": true}
        ]
    }

    function test_button_texts(data) {
        f_box()
        if (data.kind)
            f_open(data.kind)
        else
            box.f_messageNext(data.id, "Bind", "text")
        compare(f_item("messageRightButton").butText, data.right)
        compare(f_item("messageLeftButton").visible, data.leftShown)
        if (data.leftShown)
            compare(f_item("messageLeftButton").butText, data.left)
    }

    // A confirmation reports the id of the box with an id only until that box is answered.
    // Id 131's answer starts the factory reset, whose hint then covers the
    // window: it ends before the next box is answered.
    function f_endFactoryReset() {
        compare(String(window.loaderMaskHint.source), "qrc:/Public/PublicFactoryHint.qml")
        window.isFactoring = false
    }

    function test_confirmation_id_is_kept_only_until_answered() {
        f_box()
        box.f_messageOkTextWithID("Tips", "Please manually perform a factory reset!", 131)
        f_touch("right")
        f_endFactoryReset()
        box.f_messageOkText("Tips", "Saved")
        f_touch("right")
        compare(answers, ["ok 131", "ok 0"])
    }

    function test_confirmation_over_an_unanswered_box_with_an_id() {
        f_box()
        box.f_messageOkTextWithID("Tips", "Reset", 131)
        box.f_messageOkText("Tips", "Other")
        f_touch("right")
        f_endFactoryReset()
        box.f_messageOkText("Tips", "Later")
        f_touch("right")
        compare(answers, ["ok 131", "ok 0"])
    }

    // Two self-hiding boxes 500 ms apart: one hide, 1300 ms after the second, with its id.
    function test_two_self_hiding_boxes() {
        f_box()
        compare(box.autoHideMs, 1300)
        box.f_messageAutoCancelTextWithID(4, "Add", "first")
        wait(500)
        var second = Date.now()
        box.f_messageAutoCancelTextWithID(5, "Replace", "second")
        compare(box.text, "second")
        tryCompare(box, "visible", false, 3000)
        var after = Date.now() - second
        // Not 800 ms after the second (1300 after the first); the upper bound allows a loaded machine.
        verify(after >= 1250 && after < 5000, "hid " + after + " ms after the second")
        compare(answers, ["hide 5"])
    }

    function test_title_is_replaced() {
        f_box()
        box.f_messageText(130, "Update", "Version")
        box.f_updateVersionCode("V 24.1.0")
        compare(box.title, "V 24.1.0")
    }

    // The binding countdown runs from 90; when it passes, the code is asked again and it restarts.
    function test_binding_countdown_asks_again() {
        f_box()
        box.countdownTickMs = 20
        box.f_messageNext(120, "Bind", "Code 1234")
        compare(box.countdownLeft, 90)
        compare(f_item("messageCountdown").text, "90s")
        tryVerify(function () { return box.countdownLeft < 60 }, 3000)
        compare(f_callsOf("uiprocAnswerWeb.getBindVerifyCode"), [])
        tryVerify(function () { return f_callsOf("uiprocAnswerWeb.getBindVerifyCode").length === 1 }, 3000)
        verify(box.countdownLeft > 80, "restarted at " + box.countdownLeft)
        f_touch("left")
        var asked = f_callsOf("uiprocAnswerWeb.getBindVerifyCode").length
        wait(600)
        compare(f_callsOf("uiprocAnswerWeb.getBindVerifyCode").length, asked, "an answered box asks no more")
    }

    function test_menu_key_answers_no_in_the_tisk_variant() {
        f_window({"CUiSystemSet_VESK_Desktop.getDevVersion": 1})
        box = window.messageBox
        answers = []
        box.f_messageText(100, "Tips", "Start Record?")
        f_key(UiprocEnum.E_KEY_MENU, 1)
        compare(answers, ["no 100"])
        verify(!box.visible)
    }
}

import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0

// The audio effect screens on the real window: the default button, answers
// of the board, the echo's delay bounds and the equalizer's filters, checked
// by the records that reach the UI-process library.
WindowTestCase {
    name: "Effects"

    function f_open(url, page, tisk) {
        f_window()
        window.gIsTisk = tisk === true
        window.kvuiproc.uiprocAudio.setSelPageAndType(page, 2)
        window.f_loadMenu(url)
        var form = window.loaderBackground.item
        verify(form !== null && url.indexOf(form.objectName) > 0, url)
        return form
    }

    function f_child(form, name) {
        var item = findChild(form, name)
        verify(item !== null, name)
        return item
    }

    function f_tap(item) {
        mouseClick(item, item.width / 2, item.height / 2)
    }

    // One press and release of a slider's - or +.
    function f_step(form, key, up) {
        f_tap(f_child(f_child(form, "slider_" + key), up ? "addButton" : "reduceButton"))
    }

    function f_answer(page, type, record) {
        verify(panelcoreProbe.emitSignal("CUiAudioSet_VESK_Desktop", "sigAudioEffectParams", [page, type, record]))
    }

    // A record as the call log writes it: keys in order, lists in brackets.
    function f_text(value) {
        if (Array.isArray(value))
            return "[" + value.map(f_text).join(", ") + "]"
        if (typeof value === "object")
            return "{" + Object.keys(value).sort().map(function (k) { return k + ": " + f_text(value[k]) }).join(", ")
                    + "}"
        return String(value)
    }

    function f_sent() {
        return f_callsOf("uiprocAudio.setAudioEffectParams")
    }

    function test_opening_asks_the_record_data() {
        return [
            {"tag": "equalizer", "url": "qrc:/Audio/AudioEqualizer.qml", "type": 1},
            {"tag": "reverb", "url": "qrc:/Audio/AudioReverb.qml", "type": 2},
            {"tag": "echo", "url": "qrc:/Audio/AudioEcho.qml", "type": 3},
            {"tag": "voice", "url": "qrc:/Audio/AudioVoiceChange.qml", "type": 4}
        ]
    }

    function test_opening_asks_the_record(data) {
        f_open(data.url, 1)
        compare(f_callsOf("uiprocAudio.getAudioEffectParams"), ["uiprocAudio.getAudioEffectParams(1, " + data.type + ")"])
    }

    function test_default_sends_one_record_data() {
        return [
            {"tag": "echo", "url": "qrc:/Audio/AudioEcho.qml", "type": 3,
             "record": {"echoEnable": 0, "echoCutOffFreq": 7500, "echoAttenuation": -200, "echoDelay": 400,
                        "echoMaxDelay": 1000, "echoHQEnable": 0, "echoDry": 100, "echoWet": 100}},
            {"tag": "reverb", "url": "qrc:/Audio/AudioReverb.qml", "type": 2,
             "record": {"reverbEnable": 0, "reverbDry": 50, "reverbWet": 100, "reverbWidth": 100, "reverbRoom": 60,
                        "reverbDamping": 50, "reverbMono": 0}},
            {"tag": "voice", "url": "qrc:/Audio/AudioVoiceChange.qml", "type": 4,
             "record": {"voiceEnable": 0, "voicePitch": 200, "voiceFormant": 130}},
            {"tag": "equalizer", "url": "qrc:/Audio/AudioEqualizer.qml", "type": 1,
             "record": {"eqEnable": 1, "eqFilter": [
                 {"filterIndex": 2, "filterFc": 3000, "filterGain": 2, "filterEnable": 1},
                 {"filterIndex": 1, "filterFc": 800, "filterGain": 1, "filterEnable": 1},
                 {"filterIndex": 0, "filterFc": 100, "filterGain": 3, "filterEnable": 1}]}}
        ]
    }

    // The default goes out even before the board has answered, once.
    function test_default_sends_one_record(data) {
        var form = f_open(data.url, 2)
        f_clearCalls()
        f_tap(f_child(form, "effectDefault"))
        compare(f_sent(), ["uiprocAudio.setAudioEffectParams(2, " + data.type + ", " + f_text(data.record) + ")"])
    }

    function test_default_switches_echo_off_keeping_other_fields() {
        var form = f_open("qrc:/Audio/AudioEcho.qml", 0)
        f_answer(0, 3, {"echoEnable": 1, "echoCutOffFreq": 300, "echoAttenuation": -10, "echoDelay": 30,
                        "echoMaxDelay": 300, "echoHQEnable": 1, "echoDry": 50, "echoWet": 50})
        f_clearCalls()
        f_tap(f_child(form, "effectDefault"))
        var sent = f_sent()
        compare(sent.length, 1)
        verify(sent[0].indexOf("echoEnable: 0") > 0 && sent[0].indexOf("echoHQEnable: 0") > 0, sent[0])
        compare(f_child(form, "switch_echoEnable").butText, "OFF")
    }

    // Echo, reverb and voice change send the operator's changes at once, also
    // before the board's first answer (fields without a control as the
    // default sets them); that answer, to a question asked before the
    // changes, leaves the controls as the operator set them and gives the
    // other fields. The equalizer alone waits for it: its filters' types
    // are the board's.
    function test_changes_before_the_first_answer_data() {
        return [
            {"tag": "echo", "url": "qrc:/Audio/AudioEcho.qml", "type": 3, "key": "echoCutOffFreq", "waits": false,
             "answer": {"echoEnable": 1, "echoCutOffFreq": 300, "echoAttenuation": -10, "echoDelay": 30,
                        "echoMaxDelay": 300, "echoHQEnable": 1, "echoDry": 50, "echoWet": 50},
             "before": "echoHQEnable: 0", "after": "echoHQEnable: 1"},
            {"tag": "reverb", "url": "qrc:/Audio/AudioReverb.qml", "type": 2, "key": "reverbRoom", "waits": false,
             "answer": {"reverbEnable": 1, "reverbDry": 50, "reverbWet": 10, "reverbWidth": 30, "reverbRoom": 30,
                        "reverbDamping": 20, "reverbMono": 1},
             "before": "reverbMono: 0", "after": "reverbMono: 0"},
            {"tag": "voice", "url": "qrc:/Audio/AudioVoiceChange.qml", "type": 4, "key": "voicePitch", "waits": false,
             "answer": {"voiceEnable": 1, "voicePitch": 100, "voiceFormant": 100},
             "before": "voicePitch: 101", "after": "voicePitch: 102"},
            {"tag": "equalizer", "url": "qrc:/Audio/AudioEqualizer.qml", "type": 1, "key": "filter.0.filterGain",
             "waits": true, "answer": {"eqEnable": 1, "eqFilter": [
                 {"filterIndex": 0, "filterEnable": 1, "filterType": 5, "filterFc": 50, "filterGain": 0}]},
             "after": "filterType: 5"}
        ]
    }

    function test_changes_before_the_first_answer(data) {
        var form = f_open(data.url, 1)
        var main = form.switches[0].key
        var on = {}
        for (var s = 0; s < form.switches.length; ++s)
            on[form.switches[s].key] = true  // the slider is enabled, as the operator could make it
        form.switchOn = on
        var slider = f_child(form, "slider_" + data.key)
        var initial = slider.value
        f_clearCalls()
        f_step(form, data.key, true)
        f_tap(f_child(form, "switch_" + main))
        f_tap(f_child(form, "switch_" + main))
        var sent = f_sent()
        compare(sent.length, data.waits ? 0 : 3, "before the answer: " + sent.join("; "))
        if (!data.waits) {
            verify(sent[0].indexOf("uiprocAudio.setAudioEffectParams(1, " + data.type + ", ") === 0, sent[0])
            verify(sent[0].indexOf(data.before) > 0, sent[0])
            verify(sent[1].indexOf(main + ": 0") > 0 && sent[2].indexOf(main + ": 1") > 0, sent.join("; "))
        }
        f_clearCalls()
        f_answer(1, data.type, data.answer)
        compare(f_sent(), [], "an answer sends nothing back")
        compare(slider.value, data.waits ? form.f_get(data.answer, data.key) : initial + 1,
                data.waits ? "the answer shows" : "the operator's change stays")
        f_step(form, data.key, true)
        sent = f_sent()
        compare(sent.length, 1)
        verify(sent[0].indexOf(data.after) > 0, sent[0])
    }

    function test_answers_of_another_effect_or_input_are_ignored() {
        var form = f_open("qrc:/Audio/AudioEcho.qml", 0)
        f_answer(0, 2, {"reverbEnable": 1, "reverbDry": 70})
        f_answer(1, 3, {"echoEnable": 1, "echoCutOffFreq": 9000, "echoDelay": 10, "echoMaxDelay": 20})
        compare(form.record, null)
        compare(f_child(form, "slider_echoCutOffFreq").value, 300)
    }

    function test_echo_answer_sets_bounds_and_texts() {
        var form = f_open("qrc:/Audio/AudioEcho.qml", 0)
        f_answer(0, 3, {"echoEnable": 1, "echoCutOffFreq": 300, "echoAttenuation": -200, "echoDelay": 498,
                        "echoMaxDelay": 500, "echoHQEnable": 1, "echoDry": 50, "echoWet": 50})
        var delay = f_child(form, "slider_echoDelay")
        compare(delay.maxValue, 500)
        compare(f_child(form, "slider_echoMaxDelay").minValue, 498)
        compare(f_child(f_child(form, "slider_echoAttenuation"), "valueText").text, "-20.0")
        compare(f_child(form, "unit_echoAttenuation").text, "dB")
        compare(f_child(f_child(form, "slider_echoDry"), "valueText").text, "50%")
        f_clearCalls()
        for (var i = 0; i < 3; ++i)
            f_step(form, "echoDelay", true)
        compare(delay.value, 500, "the delay stops at the max delay")
        var sent = f_sent()
        compare(sent.length, 3)
        verify(sent[2].indexOf("echoDelay: 500,") > 0 && sent[2].indexOf("echoHQEnable: 1") > 0, sent[2])
    }

    // Any change of the delay or the max delay moves the other's bound.
    // Before the board's first answer the delay may go to 3000 ms (the max
    // delay's 300 is only the initial value), and goes out; the answer
    // bounds it by the answered max delay.
    function test_echo_delay_bounds_before_and_after_the_first_answer() {
        var form = f_open("qrc:/Audio/AudioEcho.qml", 0)
        var delay = f_child(form, "slider_echoDelay")
        compare([delay.minValue, delay.maxValue], [0, 3000])
        f_tap(f_child(form, "switch_echoEnable"))
        f_tap(delay)
        compare(window.sliderDialog.maximumValue, 3000)
        window.sliderDialog.curValueChanged(1, 2500, true)
        compare(delay.value, 2500, "beyond the initial max delay")
        compare(delay.maxValue, 3000)
        window.sliderDialog.f_closeSlider()
        var sent = f_sent()
        compare(sent.length, 2)
        verify(sent[1].indexOf("echoDelay: 2500,") > 0, sent[1])
        f_answer(0, 3, {"echoEnable": 1, "echoCutOffFreq": 300, "echoAttenuation": -10, "echoDelay": 2500,
                        "echoMaxDelay": 2600, "echoHQEnable": 0, "echoDry": 50, "echoWet": 50})
        compare(delay.value, 2500)
        f_answer(0, 3, {"echoEnable": 1, "echoCutOffFreq": 300, "echoAttenuation": -10, "echoDelay": 200,
                        "echoMaxDelay": 500, "echoHQEnable": 0, "echoDry": 50, "echoWet": 50})
        compare([delay.value, delay.maxValue], [200, 500])
        compare(f_child(form, "slider_echoMaxDelay").minValue, 200)
    }

    function test_echo_steps_keep_delay_within_max_delay() {
        var form = f_open("qrc:/Audio/AudioEcho.qml", 0)
        f_answer(0, 3, {"echoEnable": 1, "echoCutOffFreq": 300, "echoAttenuation": -10, "echoDelay": 100,
                        "echoMaxDelay": 102, "echoHQEnable": 0, "echoDry": 50, "echoWet": 50})
        for (var i = 0; i < 4; ++i)
            f_step(form, "echoMaxDelay", false)
        compare(f_child(form, "slider_echoMaxDelay").value, 100)
        f_step(form, "echoMaxDelay", true)
        f_step(form, "echoDelay", true)
        f_step(form, "echoDelay", true)
        compare(f_child(form, "slider_echoDelay").value, 101)
        compare(f_child(form, "slider_echoMaxDelay").minValue, 101)
        var sent = f_sent()
        verify(sent[sent.length - 1].indexOf("echoDelay: 101,") > 0, sent[sent.length - 1])
        verify(sent[sent.length - 1].indexOf("echoMaxDelay: 101,") > 0)
    }

    // Tapping a slider opens the value dialog on its row: its bounds, value
    // and text style. Values while dragged only show; a report for the device
    // sends the record, and a delay entry moves the max delay's lower bound.
    function test_value_dialog_of_a_row() {
        var form = f_open("qrc:/Audio/AudioEcho.qml", 0)
        f_answer(0, 3, {"echoEnable": 1, "echoCutOffFreq": 300, "echoAttenuation": -200, "echoDelay": 100,
                        "echoMaxDelay": 500, "echoHQEnable": 0, "echoDry": 50, "echoWet": 50})
        var dialog = window.sliderDialog
        f_tap(f_child(form, "slider_echoDelay"))
        verify(dialog.isDialogOpen)
        compare([dialog.parentId, dialog.minimumValue, dialog.maximumValue, dialog.currentValue, dialog.subName],
                [1, 0, 500, 100, "ms"])
        f_clearCalls()
        dialog.curValueChanged(1, 450, false)
        compare(f_child(form, "slider_echoDelay").value, 450)
        compare(f_sent(), [], "a dragged value is not sent")
        dialog.curValueChanged(1, 470, true)
        compare(f_sent().length, 1)
        verify(f_sent()[0].indexOf("echoDelay: 470,") > 0, f_sent()[0])
        compare(f_child(form, "slider_echoMaxDelay").minValue, 470)
        dialog.f_closeSlider()
        dialog.curValueChanged(1, 10, true)
        compare(f_child(form, "slider_echoDelay").value, 470, "a report after closing is not this page's")
        f_tap(f_child(form, "slider_echoAttenuation"))
        compare([dialog.parentId, dialog.isShowDecimal, dialog.f_valueText()], [3, true, "-20.0dB"])
        dialog.f_closeSlider()
        f_tap(f_child(form, "slider_echoWet"))
        compare([dialog.parentId, dialog.isShowPercent], [5, true])
        dialog.f_closeSlider()
    }

    // Before the board's first answer a dialog entry on the equalizer shows
    // but sends nothing; on the reverb it goes out.
    function test_value_dialog_before_the_first_answer_data() {
        return [
            {"tag": "reverb", "url": "qrc:/Audio/AudioReverb.qml", "main": "reverbEnable", "row": 3,
             "key": "reverbWet", "unit": "%", "value": 120, "sent": 1},
            {"tag": "equalizer", "url": "qrc:/Audio/AudioEqualizer.qml", "main": "eqEnable", "row": 0,
             "key": "filter.2.filterFc", "unit": "Hz", "value": 6000, "sent": 0}
        ]
    }

    function test_value_dialog_before_the_first_answer(data) {
        var form = f_open(data.url, 1)
        var on = {}
        for (var s = 0; s < form.switches.length; ++s)
            on[form.switches[s].key] = true
        form.switchOn = on
        f_tap(f_child(form, "slider_" + data.key))
        compare([window.sliderDialog.parentId, window.sliderDialog.subName], [data.row, data.unit])
        window.sliderDialog.curValueChanged(data.row, data.value, true)
        compare(f_child(form, "slider_" + data.key).value, data.value)
        compare(f_sent().length, data.sent)
        window.sliderDialog.f_closeSlider()
    }

    function f_knob(right, detents) {
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonKnobMenu", [right ? 0 : 1, detents]))
    }

    // Tisk: the knob moves over back, the switches, the sliders and the
    // default; a push gives a slider the knob, which moves it by its count
    // (ten times that past three detents), each move sent; a push gives the
    // knob back.
    function test_tisk_knob_moves_a_pushed_slider() {
        var form = f_open("qrc:/Audio/AudioEcho.qml", 0, true)
        form.knobStepMs = 0
        tryVerify(function () { return form.keyItemArray.length > 0 }, 1000, "the knob list")
        compare(form.keyItemArray.map(function (i) { return i.objectName }),
                ["effectBack", "switch_echoEnable", "slider_echoCutOffFreq", "slider_echoDelay", "slider_echoDry",
                 "slider_echoAttenuation", "slider_echoMaxDelay", "slider_echoWet", "effectDefault"])
        f_answer(0, 3, {"echoEnable": 1, "echoCutOffFreq": 300, "echoAttenuation": -10, "echoDelay": 100,
                        "echoMaxDelay": 500, "echoHQEnable": 0, "echoDry": 50, "echoWet": 50})
        f_knob(true, 1)
        f_knob(true, 1)
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        f_clearCalls()
        f_knob(true, 2)
        f_knob(false, 4)
        compare(f_child(form, "slider_echoCutOffFreq").value, 262)
        var sent = f_sent()
        compare(sent.length, 2)
        verify(sent[0].indexOf("echoCutOffFreq: 302,") > 0 && sent[1].indexOf("echoCutOffFreq: 262,") > 0, sent)
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        f_knob(true, 1)
        compare(form.keyItemObj.objectName, "slider_echoDelay", "the knob moves the focus again")
        compare(f_child(form, "slider_echoCutOffFreq").value, 262)
    }

    // Tisk: a pushed delay or max delay runs into the other's value, ten at a
    // detent, and no record ever holds a delay above the max delay.
    function test_tisk_knob_keeps_delay_within_max_delay() {
        var form = f_open("qrc:/Audio/AudioEcho.qml", 0, true)
        form.knobStepMs = 0
        tryVerify(function () { return form.keyItemArray.length > 0 }, 1000, "the knob list")
        f_answer(0, 3, {"echoEnable": 1, "echoCutOffFreq": 300, "echoAttenuation": -10, "echoDelay": 480,
                        "echoMaxDelay": 500, "echoHQEnable": 0, "echoDry": 50, "echoWet": 50})
        for (var i = 0; i < 3; ++i)
            f_knob(true, 1)
        compare(form.keyItemObj.objectName, "slider_echoDelay")
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        f_clearCalls()
        f_knob(true, 5)
        compare(f_child(form, "slider_echoDelay").value, 500, "held at the max delay")
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        for (var j = 0; j < 3; ++j)
            f_knob(true, 1)
        compare(form.keyItemObj.objectName, "slider_echoMaxDelay")
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        f_knob(false, 5)
        compare(f_child(form, "slider_echoMaxDelay").value, 500, "held at the delay")
        var sent = f_sent()
        verify(sent.length >= 1)
        for (var k = 0; k < sent.length; ++k) {
            var delay = Number(/echoDelay: (-?\d+)/.exec(sent[k])[1])
            var max = Number(/echoMaxDelay: (-?\d+)/.exec(sent[k])[1])
            verify(delay <= max, sent[k])
        }
        verify(sent[0].indexOf("echoDelay: 500,") > 0, sent[0])
    }

    // Tisk noise reduction: a pushed level moves in steps of 20 and goes out
    // once the knob settles.
    function test_tisk_knob_on_the_noise_level() {
        var form = f_open("qrc:/Audio/AudioNoiseReduction.qml", 0, true)
        form.knobStepMs = 0
        compare(form.keyItemArray.map(function (i) { return i.objectName }),
                ["effectBack", "noiseSwitch", "noiseLevel", "effectDefault"])
        verify(panelcoreProbe.emitSignal("CUiAudioSet_VESK_Desktop", "sigAudioNoiseReducetion", [0, 1, 40]))
        f_knob(true, 1)
        f_knob(true, 1)
        f_press(UiprocEnum.E_KEY_ENTER_TISK)
        f_clearCalls()
        f_knob(true, 1)
        compare(f_child(form, "noiseLevel").value, 60)
        tryCompare(form, "level", 60, 1000)
        compare(f_callsOf("uiprocAudio.setNoiseReduction"), ["uiprocAudio.setNoiseReduction(0, {Level: 60, OnOff: 1})"])
        f_knob(true, 4)
        compare(f_child(form, "noiseLevel").value, 100, "forty steps, held at the top")
    }

    // Edits keep the board's filter types, matched by index whatever the order.
    function test_equalizer_edits_the_answered_filters() {
        var form = f_open("qrc:/Audio/AudioEqualizer.qml", 0)
        var answer = {"eqEnable": 1, "eqFilter": [
            {"filterIndex": 2, "filterEnable": 1, "filterType": 7, "filterFc": 4000, "filterGain": -2},
            {"filterIndex": 0, "filterEnable": 1, "filterType": 5, "filterFc": 60, "filterGain": 4},
            {"filterIndex": 1, "filterEnable": 0, "filterType": 6, "filterFc": 900, "filterGain": 1}]}
        f_answer(0, 1, answer)
        verify(!f_child(form, "slider_filter.1.filterGain").enabled, "a band that is off")
        compare(f_child(form, "slider_filter.0.filterFc").value, 60)
        f_step(form, "filter.0.filterGain", true)
        answer.eqFilter[1].filterGain = 5
        compare(f_sent(), ["uiprocAudio.setAudioEffectParams(0, 1, " + f_text(answer) + ")"])
        f_tap(f_child(form, "switch_eqEnable"))
        verify(!f_child(form, "slider_filter.0.filterGain").enabled, "all off")
        f_tap(f_child(form, "switch_filter.1.filterEnable"))
        compare(f_sent().length, 2, "band switches act only while the equalizer is on")
    }

    // Each screen drawn to a PNG in the build tree, after its default.
    function test_screens_render_data() {
        return [
            {"tag": "equalizer", "url": "qrc:/Audio/AudioEqualizer.qml", "png": "audio_equalizer"},
            {"tag": "echo", "url": "qrc:/Audio/AudioEcho.qml", "png": "audio_echo"},
            {"tag": "reverb", "url": "qrc:/Audio/AudioReverb.qml", "png": "audio_reverb"},
            {"tag": "voice change", "url": "qrc:/Audio/AudioVoiceChange.qml", "png": "audio_voice_change"},
            {"tag": "noise reduction", "url": "qrc:/Audio/AudioNoiseReduction.qml", "png": "audio_noise_reduction"},
            {"tag": "advanced menu", "url": "qrc:/Audio/AudioAdvance.qml", "png": "audio_advance"}
        ]
    }

    // Each screen drawn, after its default: the header's type picture of the
    // input (MIC1, a condenser here) shows; the advanced menu's page dots
    // light the current page only.
    function test_screens_render(data) {
        var form = f_open(data.url, 0)
        var byDefault = findChild(form, "effectDefault")
        if (byDefault)
            f_tap(byDefault)
        f_grabShown(data.png)
        var icon = findChild(form, "effectTypeIcon") || findChild(form, "pageTypeIcon")
        verify(icon && icon.status === Image.Ready, "the type picture")
        var lit = 0
        for (var x = 0; x < icon.width; x += 2)
            for (var y = 0; y < icon.height; y += 2)
                if (f_near(f_shownPixel(icon, x, y), "#FFFFFFFF", 30))
                    ++lit
        verify(lit > 20, "the type picture is drawn: " + lit)
        if (data.url !== "qrc:/Audio/AudioAdvance.qml")
            return
        for (var page = 0; page < 3; ++page) {
            var dot = findChild(form, "pageDot" + page)
            var shown = f_shownPixel(dot, dot.width / 2, dot.height / 2)
            verify(f_near(shown, page === form.page ? "#FFFFFFFF" : "#FF555555", 10), "dot " + page + ": " + shown)
        }
    }

    function f_noise(index, onoff, level) {
        verify(panelcoreProbe.emitSignal("CUiAudioSet_VESK_Desktop", "sigAudioNoiseReducetion", [index, onoff, level]))
    }

    function test_noise_reduction() {
        var form = f_open("qrc:/Audio/AudioNoiseReduction.qml", 1)
        compare(f_callsOf("uiprocAudio.getNoiseReductionFormDev"), ["uiprocAudio.getNoiseReductionFormDev(1)"])
        var slider = f_child(form, "noiseLevel")
        verify(!slider.enabled, "the level waits for the switch")
        f_noise(1, 1, 60)
        f_noise(0, 0, 100)
        compare(slider.value, 60)
        verify(slider.enabled)
        compare(f_callsOf("uiprocAudio.setNoiseReduction"), [], "an answer sends nothing")
        f_tap(f_child(form, "noiseSwitch"))
        f_tap(f_child(form, "effectDefault"))
        compare(f_callsOf("uiprocAudio.setNoiseReduction"),
                ["uiprocAudio.setNoiseReduction(1, {Level: 60, OnOff: 0})",
                 "uiprocAudio.setNoiseReduction(1, {Level: 20, OnOff: 0})"])
    }

    // Voice change: one vertical switch between "ON" above and "OFF" below;
    // an answer sets it without sending, a touch flips it and sends the record.
    function test_voice_change_switch() {
        var form = f_open("qrc:/Audio/AudioVoiceChange.qml", 1)
        var box = f_child(form, "switch_voiceEnable")
        var knob = f_child(box, "switchV")
        var on = f_child(box, "onText"), off = f_child(box, "offText")
        compare([on.text, off.text], ["ON", "OFF"])
        verify(on.mapToItem(form, 0, 0).y < knob.mapToItem(form, 0, 0).y)
        verify(knob.mapToItem(form, 0, knob.height).y < off.mapToItem(form, 0, 0).y)
        compare([knob.width, knob.height], [60, 120])
        verify(!knob.checked)
        f_answer(1, 4, {"voiceEnable": 1, "voicePitch": 150, "voiceFormant": 90})
        verify(knob.checked)
        compare(f_sent(), [], "an answer sends nothing")
        f_tap(box)
        verify(!knob.checked)
        compare(f_sent(), ["uiprocAudio.setAudioEffectParams(1, 4, {voiceEnable: 0, voiceFormant: 90, voicePitch: 150})"])
        verify(!f_child(form, "slider_voicePitch").enabled, "off: the sliders rest")
    }

    // The cards of each input, row by row.
    function test_advance_menu_cards_data() {
        return [
            {"tag": "MIC1", "tisk": false, "page": 0,
             "rows": [["noiseEnable", "eqEnable", "echoEnable"], ["reverbEnable", "voiceEnable"]], "asks": 4},
            {"tag": "LINE", "tisk": false, "page": 2,
             "rows": [["eqEnable", "echoEnable"], ["reverbEnable", "voiceEnable"]], "asks": 4},
            {"tag": "Tisk MIC1", "tisk": true, "page": 0, "rows": [["noiseEnable"]], "asks": 0},
            {"tag": "Tisk LINE", "tisk": true, "page": 2, "rows": [], "asks": 0}
        ]
    }

    // The shown cards as rows (by their tops), each left to right.
    function f_cardRows(form, keys) {
        var cards = keys.map(function (k) {
            var at = f_child(form, "card_" + k).mapToItem(form, 0, 0)
            return {"key": k, "x": at.x, "y": at.y}
        })
        var tops = cards.map(function (c) { return c.y }).filter(function (y, i, all) { return all.indexOf(y) === i })
        return tops.sort(function (a, b) { return a - b }).map(function (y) {
            return cards.filter(function (c) { return c.y === y }).sort(function (a, b) { return a.x - b.x })
                        .map(function (c) { return c.key })
        })
    }

    function test_advance_menu_cards(data) {
        f_window()
        window.gIsTisk = data.tisk
        window.kvuiproc.uiprocAudio.setSelPageAndType(data.page, 3)
        window.f_loadMenu("qrc:/Audio/AudioAdvance.qml")
        var form = window.loaderBackground.item
        compare(form.objectName, "AudioAdvance")
        var keys = [].concat.apply([], data.rows)
        compare(form.cards.map(function (c) { return c.key }), keys)
        compare(f_cardRows(form, keys), data.rows)
        compare(f_callsOf("uiprocAudio.getAudioEffectParams").length, data.asks)
        compare(f_callsOf("uiprocAudio.getNoiseReductionFormDev").length, keys.indexOf("noiseEnable") >= 0 ? 1 : 0)
    }

    function test_advance_menu_follows_answers_and_opens_screens() {
        f_window()
        window.gIsTisk = false
        window.kvuiproc.uiprocAudio.setSelPageAndType(0, 2)
        window.f_loadMenu("qrc:/Audio/AudioAdvance.qml")
        var form = window.loaderBackground.item
        var echo = f_child(form, "card_echoEnable")
        verify(!echo.on)
        f_answer(0, 3, {"echoEnable": 1})
        f_answer(1, 2, {"reverbEnable": 1})
        verify(echo.on)
        verify(!f_child(form, "card_reverbEnable").on, "another input's answer")
        f_noise(0, 1, 40)
        verify(f_child(form, "card_noiseEnable").on)
        f_clearCalls()
        f_tap(f_child(form, "pageRight"))
        compare(f_callsOf("uiprocAudio.getAnalogType"), ["uiprocAudio.getAnalogType(7)"])
        f_tap(f_child(form, "pageRight"))
        verify(panelcoreProbe.emitSignal("CUiAudioSet_VESK_Desktop", "updateAnalogType", [8, 0]))
        compare(f_callsOf("uiprocAudio.setAnalogType"), ["uiprocAudio.setAnalogType(8, 3)"])
        compare(window.kvuiproc.uiprocAudio.getSelPageAndType(), {"nPage": 2, "nType": 3})
        compare(form.cards.length, 4, "the menu is rebuilt for LINE")
        wait(20)  // the old cards go
        f_tap(f_child(form, "card_echoEnable"))
        compare(window.loaderBackground.item.objectName, "AudioEcho")
    }
}

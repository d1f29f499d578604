import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// One effect of the current analog input, driven by its parameter table.
// Every change sends the whole record: the one last answered with the
// controls' values laid over it, so fields without a control go back as the
// board gave them (before the first answer, as the default sets them). A
// screen that waits for the first answer sends nothing before it but the
// default. The first answer is to a question asked on opening: the controls
// changed and sent before it keep the operator's values.
// A key "filter.<i>.<field>" is that field of the equalizer filter whose
// filterIndex is i. Tapping a slider opens the window's value dialog for its
// row; on the Tisk panel the knob moves over the controls and a pushed
// slider takes the knob.
FlatBgForm {
    id: form
    width: 1920
    height: 1080

    // Set by each screen.
    property int effectType: 0
    property string title: ""
    // Rows of {key, text, unit, min, max, initial, def, display}; display is
    // "plain", "range%" (share of the range), "value%" or "tenths".
    property var params: []
    // Switches of {key, text, def}; the first is the effect's main switch, a
    // param's "band" names the switch that also enables it. One with
    // "vertical" is a vertical switch between "ON" above and "OFF" below.
    property var switches: []
    // Fields sent as given whatever was answered, and set by the default.
    property var fixedFields: ({})
    property var defaultFields: ({})
    // Where the switches sit.
    property point switchesAt: Qt.point(60, 150)
    // No change goes out before the board's first answer (the default does).
    property bool waitsForFirstAnswer: false

    readonly property bool isActive: loaderBackground.item === form
    property int page: 0
    property int pageType: 0
    property var record: null
    property bool isAnswered: false
    // Keys of the controls changed and sent before the first answer.
    property var sentBeforeAnswer: ({})
    property var values: ({})
    property var switchOn: ({})
    // The row the value dialog was opened for (-1: not ours).
    property int dialogRow: -1
    readonly property var typeNames: [qsTr("Instrument"), qsTr("Dynamic"), qsTr("Condenser"), qsTr("Line-In")]

    function f_get(rec, key) {
        var parts = key.split(".")
        if (parts[0] !== "filter")
            return rec[key]
        var filters = rec.eqFilter || []
        for (var i = 0; i < filters.length; ++i)
            if (filters[i].filterIndex === Number(parts[1]))
                return filters[i][parts[2]]
        return undefined
    }

    function f_set(rec, key, value) {
        var parts = key.split(".")
        if (parts[0] !== "filter") {
            rec[key] = value
            return
        }
        var filters = rec.eqFilter || []
        for (var i = 0; i < filters.length; ++i) {
            if (filters[i].filterIndex === Number(parts[1])) {
                filters[i][parts[2]] = value
                return
            }
        }
        var filter = {"filterIndex": Number(parts[1])}
        filter[parts[2]] = value
        filters.push(filter)
        rec.eqFilter = filters
    }

    function f_param(key) {
        for (var i = 0; i < params.length; ++i)
            if (params[i].key === key)
                return params[i]
        return null
    }

    // The bounds of a row: the echo's delay and max delay bound each other;
    // until the board has answered, the delay may go to its own top.
    function f_min(p) {
        return p.key === "echoMaxDelay" ? Math.max(p.min, values["echoDelay"] || 0) : p.min
    }

    function f_max(p) {
        if (p.key !== "echoDelay" || !isAnswered || values["echoMaxDelay"] === undefined)
            return p.max
        return Math.min(p.max, values["echoMaxDelay"])
    }

    function f_text(p, value) {
        if (p.display === "range%")
            return Math.floor((value - p.min) * 100 / (p.max - p.min)) + "%"
        if (p.display === "value%")
            return value + "%"
        if (p.display === "tenths")
            return (value / 10).toFixed(1)
        return String(value)
    }

    function f_enabled(p) {
        if (switches.length > 0 && !switchOn[switches[0].key])
            return false
        return p.band === undefined || switchOn[p.band] === true
    }

    // A record with the controls' values laid over it.
    function f_withControls(base) {
        var rec = JSON.parse(JSON.stringify(base))
        for (var i = 0; i < params.length; ++i)
            f_set(rec, params[i].key, values[params[i].key])
        for (var s = 0; s < switches.length; ++s)
            f_set(rec, switches[s].key, switchOn[switches[s].key] ? 1 : 0)
        for (var f in fixedFields)
            rec[f] = fixedFields[f]
        return rec
    }

    function f_send() {
        var rec = f_withControls(record || defaultFields)
        kvuiproc.uiprocAudio.setAudioEffectParams(page, effectType, rec)
        record = rec
    }

    // A change by the operator: kept and sent (unless `send` is false: the
    // value dialog's values while dragged; or the screen waits for the
    // board's first answer).
    function f_change(key, value, send) {
        var list = Object.assign({}, values)
        var p = f_param(key)
        list[key] = Math.max(f_min(p), Math.min(f_max(p), Math.round(value)))
        values = list
        if (send !== false)
            f_sendChange([key])
    }

    function f_sendChange(keys) {
        if (isAnswered || !waitsForFirstAnswer) {
            f_markSent(keys)
            f_send()
        }
    }

    function f_markSent(keys) {
        if (isAnswered)
            return
        var marks = Object.assign({}, sentBeforeAnswer)
        keys.forEach(function (k) { marks[k] = true })
        sentBeforeAnswer = marks
    }

    function f_openValueDialog(row) {
        var p = params[row]
        dialogRow = row
        sliderDialog.f_init(row, title, {"name": p.text, "minimumValue": f_min(p), "maximumValue": f_max(p),
                                         "curValue": values[p.key] === undefined ? p.initial : values[p.key],
                                         "subName": p.display === "value%" ? "%" : (p.unit || ""),
                                         "isShowPercent": p.display === "range%",
                                         "isShowDecimal": p.display === "tenths"})
    }

    // The Tisk knob: back, the switches, the sliders, the default button.
    readonly property var sliderItems: {
        var list = []
        for (var i = 0; i < sliderRepeater.count; ++i) {
            var column = sliderRepeater.itemAt(i)
            if (column)
                list.push(column.dial)
        }
        return list
    }

    function f_buildKnobList() {
        if (!gIsTisk || !isActive)
            return
        var list = [backButton]
        for (var s = 0; s < switchRepeater.count; ++s)
            list.push(switchRepeater.itemAt(s).button)
        keyItemArray = list.concat(sliderItems, [defaultButton])
        keyItemIndex = 0
        isKeyItemSlider = false
        f_focusKeyItem()
    }

    function f_btnEnter_Tisk_Clicked(type) {
        if (type !== 2 || gIsFormChanging || !keyItemObj)
            return
        if (sliderItems.indexOf(keyItemObj) >= 0)
            isKeyItemSlider = !isKeyItemSlider
        else
            keyItemObj.f_dealItemClicked()
    }

    // A pushed slider moves by the knob's count, ten times that when more
    // than three detents come at once; otherwise the knob moves the focus,
    // one control a turn.
    function f_dealKnobMenu(type, value) {
        if (gIsFactoryTest || isWaiting)
            return
        var row = sliderItems.indexOf(keyItemObj)
        if (isKeyItemSlider && row >= 0) {
            if (!keyItemObj.enabled)
                return
            var steps = value > 3 ? value * 10 : value
            f_change(params[row].key, keyItemObj.value + (type === 1 ? -steps : steps))
            return
        }
        var now = Date.now()
        if (now - lastKnobStepTime < knobStepMs)
            return
        lastKnobStepTime = now
        f_dialogKnob(type === 1 ? -1 : 1)
    }

    function f_toggle(key) {
        if (switches.length > 0 && key !== switches[0].key && !switchOn[switches[0].key])
            return
        var list = Object.assign({}, switchOn)
        list[key] = !list[key]
        switchOn = list
        f_sendChange([key])
    }

    function f_default() {
        var list = {}
        for (var i = 0; i < params.length; ++i)
            list[params[i].key] = params[i].def
        values = list
        var on = {}
        for (var s = 0; s < switches.length; ++s)
            on[switches[s].key] = switches[s].def
        switchOn = on
        var rec = JSON.parse(JSON.stringify(record || {}))
        for (var d in defaultFields)
            rec[d] = defaultFields[d]
        record = rec
        f_markSent(Object.keys(list).concat(Object.keys(on)))
        f_send()
    }

    function f_answer(rec) {
        var kept = isAnswered ? {} : sentBeforeAnswer
        isAnswered = true
        sentBeforeAnswer = {}
        var list = {}
        for (var i = 0; i < params.length; ++i) {
            var key = params[i].key
            var v = f_get(rec, key)
            list[key] = kept[key] ? values[key] : v === undefined ? params[i].initial : v
        }
        values = list
        var on = {}
        for (var s = 0; s < switches.length; ++s) {
            var sw = switches[s].key
            on[sw] = kept[sw] ? switchOn[sw] === true : f_get(rec, sw) === 1
        }
        switchOn = on
        record = Object.keys(kept).length > 0 ? f_withControls(rec) : JSON.parse(JSON.stringify(rec))
    }

    function f_open() {
        if (!isActive)
            return
        var stored = kvuiproc.uiprocAudio.getSelPageAndType()
        page = stored.nPage
        pageType = stored.nType
        var list = {}
        for (var i = 0; i < params.length; ++i)
            list[params[i].key] = params[i].initial
        values = list
        var on = {}
        for (var s = 0; s < switches.length; ++s)
            on[switches[s].key] = false
        switchOn = on
        record = null
        isAnswered = false
        sentBeforeAnswer = {}
        kvuiproc.uiprocAudio.getAudioEffectParams(page, effectType)
        Qt.callLater(f_buildKnobList)
    }

    Component.onCompleted: f_open()
    onIsActiveChanged: f_open()

    Connections {
        target: kvuiproc.uiprocAudio
        enabled: form.isActive
        function onSigAudioEffectParams(index, type, rec) {
            if (index === form.page && type === form.effectType)
                form.f_answer(rec)
        }
    }

    // Only the dialog's reports for the device send the record.
    Connections {
        target: sliderDialog
        enabled: form.isActive && form.dialogRow >= 0
        function onCurValueChanged(parentId, value, isSendDev) {
            if (parentId === form.dialogRow)
                form.f_change(form.params[parentId].key, value, isSendDev)
        }
        function onDialogClosed() { form.dialogRow = -1 }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    FlatButton {
        id: backButton
        objectName: "effectBack"
        x: 40; y: 30; width: 160; height: 90
        butText: "<"
        onClick: mainWindow.f_menuClick(0)
    }
    FlatText {
        objectName: "effectTitle"
        x: 260; y: 50
        font.pixelSize: 44
        text: form.title + "   " + (form.page + 1) + "  " + (form.typeNames[form.pageType] || "")
    }
    AudioTypeIcon {
        objectName: "effectTypeIcon"
        x: 1520; y: 40
        type: form.pageType
    }
    FlatButton {
        id: defaultButton
        objectName: "effectDefault"
        x: 1640; y: 30; width: 240; height: 90
        butText: qsTr("Default")
        onClick: form.f_default()
    }

    Row {
        x: form.switchesAt.x; y: form.switchesAt.y
        spacing: 40
        Repeater {
            id: switchRepeater
            model: form.switches
            Row {
                readonly property Item button: modelData.vertical ? verticalSwitch : switchButton
                spacing: 16
                FlatText { height: 60; text: modelData.text; font.pixelSize: 32; visible: text !== "" }
                FlatButton {
                    id: switchButton
                    objectName: modelData.vertical ? "" : "switch_" + modelData.key
                    visible: !modelData.vertical
                    width: 140; height: 60
                    butText: form.switchOn[modelData.key] ? qsTr("ON") : qsTr("OFF")
                    backColor: form.switchOn[modelData.key] ? "#FF00B578" : "#FF999999"
                    onClick: form.f_toggle(modelData.key)
                }
                AudioOnOffSwitch {
                    id: verticalSwitch
                    objectName: modelData.vertical ? "switch_" + modelData.key : ""
                    visible: modelData.vertical === true
                    checked: form.switchOn[modelData.key] === true
                    onToggled: form.f_toggle(modelData.key)
                }
            }
        }
    }

    Grid {
        x: 60; y: 260
        columns: Math.ceil(form.params.length / 2)
        columnSpacing: 80
        rowSpacing: 40
        Repeater {
            id: sliderRepeater
            model: form.params
            Column {
                readonly property Item dial: slider
                spacing: 8
                FlatText {
                    width: 360
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 32
                    text: modelData.text
                }
                FlatCircularSlider {
                    id: slider
                    objectName: "slider_" + modelData.key
                    width: 360; height: 300
                    enabled: form.f_enabled(modelData)
                    opacity: enabled ? 1 : 0.4
                    minValue: form.f_min(modelData)
                    maxValue: form.f_max(modelData)
                    value: form.values[modelData.key] === undefined ? modelData.initial : form.values[modelData.key]
                    shownText: form.f_text(modelData, value)
                    onSliderChangedFinished: form.f_change(modelData.key, value)
                    onSliderClicked: form.f_openValueDialog(index)
                    // The slider steps its own value; answers and the default come back here.
                    Connections {
                        target: form
                        function onValuesChanged() {
                            var v = form.values[modelData.key]
                            slider.value = v === undefined ? modelData.initial : v
                        }
                    }
                }
                FlatText {
                    objectName: "unit_" + modelData.key
                    width: 360
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData.unit || ""
                }
            }
        }
    }
}

import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// One effect of the current analog input, driven by its parameter table.
// Every change sends the whole record: the one last answered with the
// controls' values laid over it, so fields without a control go back as the
// board gave them. Nothing is sent before the first answer but the default.
// A key "filter.<i>.<field>" is that field of the equalizer filter whose
// filterIndex is i.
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
    // param's "band" names the switch that also enables it.
    property var switches: []
    // Fields sent as given whatever was answered, and set by the default.
    property var fixedFields: ({})
    property var defaultFields: ({})

    readonly property bool isActive: loaderBackground.item === form
    property int page: 0
    property int pageType: 0
    property var record: null
    property var values: ({})
    property var switchOn: ({})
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

    // The bounds of a row: the echo's delay and max delay bound each other.
    function f_min(p) {
        return p.key === "echoMaxDelay" ? Math.max(p.min, values["echoDelay"] || 0) : p.min
    }

    function f_max(p) {
        return p.key === "echoDelay" ? Math.min(p.max, values["echoMaxDelay"] === undefined ? p.max
                                                                                         : values["echoMaxDelay"])
                                     : p.max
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

    function f_send() {
        var rec = JSON.parse(JSON.stringify(record || {}))
        for (var i = 0; i < params.length; ++i)
            f_set(rec, params[i].key, values[params[i].key])
        for (var s = 0; s < switches.length; ++s)
            f_set(rec, switches[s].key, switchOn[switches[s].key] ? 1 : 0)
        for (var f in fixedFields)
            rec[f] = fixedFields[f]
        kvuiproc.uiprocAudio.setAudioEffectParams(page, effectType, rec)
        record = rec
    }

    // A change by the operator: kept, and sent once the board has answered.
    function f_change(key, value) {
        var list = Object.assign({}, values)
        var p = f_param(key)
        list[key] = Math.max(f_min(p), Math.min(f_max(p), Math.round(value)))
        values = list
        if (record !== null)
            f_send()
    }

    function f_toggle(key) {
        if (switches.length > 0 && key !== switches[0].key && !switchOn[switches[0].key])
            return
        var list = Object.assign({}, switchOn)
        list[key] = !list[key]
        switchOn = list
        if (record !== null)
            f_send()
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
        f_send()
    }

    function f_answer(rec) {
        var list = {}
        for (var i = 0; i < params.length; ++i) {
            var v = f_get(rec, params[i].key)
            list[params[i].key] = v === undefined ? params[i].initial : v
        }
        values = list
        var on = {}
        for (var s = 0; s < switches.length; ++s)
            on[switches[s].key] = f_get(rec, switches[s].key) === 1
        switchOn = on
        record = JSON.parse(JSON.stringify(rec))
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
        kvuiproc.uiprocAudio.getAudioEffectParams(page, effectType)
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

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    FlatButton {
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
    FlatButton {
        objectName: "effectDefault"
        x: 1640; y: 30; width: 240; height: 90
        butText: qsTr("Default")
        onClick: form.f_default()
    }

    Row {
        x: 60; y: 150
        spacing: 40
        Repeater {
            model: form.switches
            Row {
                spacing: 16
                FlatText { height: 60; text: modelData.text; font.pixelSize: 32 }
                FlatButton {
                    objectName: "switch_" + modelData.key
                    width: 140; height: 60
                    butText: form.switchOn[modelData.key] ? qsTr("ON") : qsTr("OFF")
                    backColor: form.switchOn[modelData.key] ? "#FF00B578" : "#FF999999"
                    onClick: form.f_toggle(modelData.key)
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
            model: form.params
            Column {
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

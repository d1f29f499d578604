import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// The rule table of video follows audio, full screen. Row 0 is the rule for
// no active source, row 1 for several at once (both kept in the switcher's
// base settings); the rows after them are the switcher's per-source rules,
// always sent all together.
FlatBgForm {
    id: table
    objectName: "MenuForm_VFA"
    width: 1920
    height: 1080

    // In the SDI build the first four follow their input's connector ("SDI2").
    property var sourceNames: ["HDMI1", "HDMI2", "HDMI3", "HDMI4", "MEDIA", "BT", "MIC1", "MIC2", "LINE"]
    readonly property bool isSdiBuild: gVersionType === UiprocEnum.E_VT_CUSTOM_SDI
    property int flipSendMs: 500
    property var rows: [f_special(-1), f_special(-2)]

    function f_special(code) {
        return {"audioInputIndex": code, "audioAvalidLevel": 20, "viewIndex": 0, "itemVisible": 1, "itemEnable": 1}
    }

    Component.onCompleted: {
        kvuiproc.uiprocScene.getVFASceneBaseInfoFromMd()
        kvuiproc.uiprocScene.getVFASceneItemInfoFromMd()
        if (isSdiBuild)
            kvuiproc.uiprocInput.getInputSource()
    }

    Connections {
        target: kvuiproc.uiprocInput
        enabled: table.isSdiBuild
        function onSigUpdateInputSource(input, source) {
            if (input < 0 || input > 3)
                return
            var names = table.sourceNames.slice()
            names[input] = (source === 1 ? "SDI" : "HDMI") + (input + 1)
            table.sourceNames = names
        }
    }

    Connections {
        target: kvuiproc.uiprocScene
        function onUpdateVFABaseInfo(info) {
            var next = table.rows.slice()
            next[0] = table.f_with(next[0], {"viewIndex": info.silenceView, "itemEnable": info.silenceViewEnable})
            next[1] = table.f_with(next[1], {"viewIndex": info.commonView, "itemEnable": info.commonViewEnable})
            table.rows = next
        }
        function onUpdateVFAItemInfo(info) {
            if (table.rows.length >= 11)
                return
            var next = table.rows.slice()
            next.push(table.f_with({}, info))
            table.rows = next
        }
    }

    // A copy of `row` with the defined fields of `fields`.
    function f_with(row, fields) {
        var out = {}
        for (var k in row)
            out[k] = row[k]
        for (var f in fields)
            if (fields[f] !== undefined)
                out[f] = fields[f]
        return out
    }

    function f_sourceText(i) {
        if (i === 0)
            return "UNREACHED"
        if (i === 1)
            return "CONCURRENT"
        var code = rows[i].audioInputIndex
        return code >= 0 && code < sourceNames.length ? sourceNames[code] : ""
    }

    function f_levelText(i) {
        if (i < 2)
            return "/"
        var n = rows[i].audioAvalidLevel
        return n === 0 ? "0" : "-" + n
    }

    function f_rules() {
        return rows.slice(2, 11).map(function (r) {
            return {"audioInputIndex": r.audioInputIndex, "audioAvalidLevel": r.audioAvalidLevel,
                    "viewIndex": r.viewIndex, "itemVisible": r.itemVisible, "itemEnable": r.itemEnable}
        })
    }

    function f_sendRules() {
        kvuiproc.uiprocScene.setVFASceneItemInfo({"itemInfo": f_rules()})
    }

    function f_setRow(i, fields) {
        var next = rows.slice()
        next[i] = f_with(next[i], fields)
        rows = next
    }

    function f_edit(i) {
        var r = rows[i]
        itemDialog.f_open(i, r.audioInputIndex, r.audioAvalidLevel, r.viewIndex, i < 2)
    }

    function f_accepted(i, source, level, view) {
        if (i === 0) {
            f_setRow(0, {"viewIndex": view})
            kvuiproc.uiprocScene.setVFASceneBaseInfo({"silenceView": view})
        } else if (i === 1) {
            f_setRow(1, {"viewIndex": view})
            kvuiproc.uiprocScene.setVFASceneBaseInfo({"commonView": view})
        } else {
            f_setRow(i, {"audioInputIndex": source, "audioAvalidLevel": level, "viewIndex": view})
            f_sendRules()
        }
    }

    function f_flip(i) {
        var on = rows[i].itemEnable === 1 ? 0 : 1
        f_setRow(i, {"itemEnable": on})
        if (i === 0)
            kvuiproc.uiprocScene.setVFASceneBaseInfo({"silenceViewEnable": on})
        else if (i === 1)
            kvuiproc.uiprocScene.setVFASceneBaseInfo({"commonViewEnable": on})
        else
            flipTimer.restart()
    }

    function f_back() {
        mainWindow.f_loadMenu("qrc:/MenuForm_Setting_VFA.qml")
    }

    Timer {
        id: flipTimer
        interval: table.flipSendMs
        onTriggered: table.f_sendRules()
    }

    Rectangle {
        anchors.fill: parent
        color: "#FF1A1E20"
    }

    FlatButton {
        objectName: "vfaBack"
        x: 40
        y: 30
        width: 420
        height: 70
        showModel: 2
        imagePath: "qrc:/pic/pic/public/item_left_arrow.png"
        butText: qsTr("Advanced Settings")
        onClick: table.f_back()
    }

    Column {
        x: 100
        y: 130
        Row {
            Repeater {
                model: [qsTr("Audio Source"), qsTr("Threshold") + "(dB)", qsTr("Action to Take"), qsTr("Enable")]
                FlatText {
                    width: 430
                    height: 70
                    text: modelData
                    color: "#a0a0a4"
                }
            }
        }
        Repeater {
            model: table.rows.length
            Row {
                id: rowItem
                objectName: "vfaRow" + index
                readonly property int rowIndex: index
                Repeater {
                    model: 3
                    Rectangle {
                        objectName: ["sourceCell", "levelCell", "viewCell"][index]
                        width: 430
                        height: 76
                        color: rowItem.rowIndex % 2 ? "#FF23292B" : "#FF2B3134"
                        FlatText {
                            objectName: "text"
                            anchors.fill: parent
                            text: index === 0 ? table.f_sourceText(rowItem.rowIndex)
                                  : index === 1 ? table.f_levelText(rowItem.rowIndex)
                                  : "VIEW" + (table.rows[rowItem.rowIndex].viewIndex + 1)
                        }
                        // The choice mark: not on the fixed cells of the two special rows.
                        FlatText {
                            visible: index === 2 || rowItem.rowIndex >= 2
                            x: parent.width - 50
                            height: parent.height
                            text: "▾"
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: table.f_edit(rowItem.rowIndex)
                        }
                    }
                }
                Rectangle {
                    objectName: "enableCell"
                    width: 430
                    height: 76
                    color: rowItem.rowIndex % 2 ? "#FF23292B" : "#FF2B3134"
                    Image {
                        objectName: "check"
                        anchors.centerIn: parent
                        source: table.rows[rowItem.rowIndex].itemEnable === 1 ? "qrc:/pic/pic/control/list_item_sel.png"
                                                                              : "qrc:/pic/pic/control/list_item_normal.png"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: table.f_flip(rowItem.rowIndex)
                    }
                }
            }
        }
    }

    FlatVFAItem {
        id: itemDialog
        objectName: "vfaItemDialog"
        sourceNames: table.sourceNames
        onAccepted: table.f_accepted(row, source, level, view)
    }
}

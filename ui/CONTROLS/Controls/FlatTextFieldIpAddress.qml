import QtQuick 2.15
import vesk_desktop 1.0

// An IP address text. Enter opens it as four part fields; a second Enter
// joins them as "a.b.c.d" (only when every part is one to three digits up to
// 255). CUSTOM_1..CUSTOM_10 type 1..9 and 0 on release. With the knob: its
// push opens the parts, moves to the next part and on the last one joins
// them; its turns step the focused part within 0-255.
FlatBgForm {
    id: ipForm

    property string strIP: "192.168.0.1"
    property bool isEditing: false
    readonly property var partFields: [part0, part1, part2, part3]
    readonly property real partWidth: Math.min(135, (width - 3 * 12) / 4)
    // The part the knob edits while the parts are open.
    property int curPart: 0

    signal sigEnterClicked()

    width: 600
    height: 80

    function f_enter() {
        if (!isEditing) {
            var parts = strIP.split(".")
            for (var i = 0; i < 4; ++i)
                partFields[i].text = parts.length === 4 ? parts[i] : ""
            isEditing = true
            curPart = 0
            part0.forceActiveFocus()
            return
        }
        var texts = partFields.map(function (f) { return f.text })
        if (!texts.every(function (p) { return textEntry.f_isIpPart(p) }))
            return
        strIP = texts.join(".")
        // Listeners read the joined address before the parts close.
        sigEnterClicked()
        isEditing = false
        // A hidden part keeps the focus otherwise (and with it the CUSTOM
        // keys' digit mode of the Tisk panel).
        ipForm.forceActiveFocus()
    }

    function f_push() {
        if (isEditing && curPart < 3) {
            curPart += 1
            partFields[curPart].forceActiveFocus()
            return
        }
        f_enter()
    }

    // A part that is not a number (emptied by typing) steps from 0.
    function f_knobStep(delta) {
        if (!isEditing)
            return
        var field = partFields[curPart]
        var value = parseInt(field.text, 10)
        field.text = String(Math.max(0, Math.min(255, (isNaN(value) ? 0 : value) + delta)))
        field.selectAll()
    }

    function f_btnEnterClicked(type) {
        if (type === 1)
            f_enter()
    }

    function f_btnCustomClicked(key, type) {
        if (type !== 2 || !isEditing)
            return
        var n = key - UiprocEnum.E_KEY_CUSTOM_1 + 1
        mainWindow.f_insertTxtField(String(n === 10 ? 0 : n))
    }

    FlatText {
        visible: !ipForm.isEditing
        anchors.fill: parent
        text: ipForm.strIP
        MouseArea {
            anchors.fill: parent
            onClicked: ipForm.f_enter()
        }
    }

    Row {
        visible: ipForm.isEditing
        spacing: 12
        FlatTextField {
            id: part0
            width: ipForm.partWidth
            isIpText: true
            onSigEnterClicked: ipForm.f_enter()
            onActiveFocusChanged: if (activeFocus) ipForm.curPart = 0
        }
        FlatTextField {
            id: part1
            width: ipForm.partWidth
            isIpText: true
            onSigEnterClicked: ipForm.f_enter()
            onActiveFocusChanged: if (activeFocus) ipForm.curPart = 1
        }
        FlatTextField {
            id: part2
            width: ipForm.partWidth
            isIpText: true
            onSigEnterClicked: ipForm.f_enter()
            onActiveFocusChanged: if (activeFocus) ipForm.curPart = 2
        }
        FlatTextField {
            id: part3
            width: ipForm.partWidth
            isIpText: true
            onSigEnterClicked: ipForm.f_enter()
            onActiveFocusChanged: if (activeFocus) ipForm.curPart = 3
        }
    }
}

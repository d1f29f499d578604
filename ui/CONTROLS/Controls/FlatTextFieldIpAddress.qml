import QtQuick 2.15
import vesk_desktop 1.0

// An IP address text. Enter opens it as four part fields; a second Enter
// joins them as "a.b.c.d" (only when every part is one to three digits up to
// 255). CUSTOM_1..CUSTOM_10 type 1..9 and 0 on release.
FlatBgForm {
    id: ipForm

    property string strIP: "192.168.0.1"
    property bool isEditing: false
    readonly property var partFields: [part0, part1, part2, part3]

    signal sigEnterClicked()

    width: 600
    height: 80

    function f_enter() {
        if (!isEditing) {
            var parts = strIP.split(".")
            for (var i = 0; i < 4; ++i)
                partFields[i].text = parts.length === 4 ? parts[i] : ""
            isEditing = true
            part0.forceActiveFocus()
            return
        }
        var texts = partFields.map(function (f) { return f.text })
        if (!texts.every(function (p) { return textEntry.f_isIpPart(p) }))
            return
        strIP = texts.join(".")
        isEditing = false
        sigEnterClicked()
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
        FlatTextField { id: part0; width: 135; isIpText: true; onSigEnterClicked: ipForm.f_enter() }
        FlatTextField { id: part1; width: 135; isIpText: true; onSigEnterClicked: ipForm.f_enter() }
        FlatTextField { id: part2; width: 135; isIpText: true; onSigEnterClicked: ipForm.f_enter() }
        FlatTextField { id: part3; width: 135; isIpText: true; onSigEnterClicked: ipForm.f_enter() }
    }
}

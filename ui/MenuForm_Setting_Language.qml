import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// The screens' language: Chinese (1) or English (0). A remote client may
// switch it too.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Setting_Language"

    readonly property var entries: [{"name": QT_TR_NOOP("Chinese"), "value": 1}, {"name": QT_TR_NOOP("English"), "value": 0}]

    Component.onCompleted: languageType = uiProc.getLanguageType()

    function f_setLanguage(value) {
        uiProc.setLanguage(value)
        languageType = value === 1 ? 1 : 0
    }

    Connections {
        target: kvuiproc.uiprocAnswerWeb
        function onSigSetLanguage(value) { form.f_setLanguage(value) }
    }

    Column {
        width: parent.width
        spacing: 10
        Repeater {
            model: form.entries
            FlatSettingRow {
                objectName: "languageRow" + (index + 1)
                readonly property bool marked: languageType === modelData.value
                number: index + 1
                // languageType in the binding: the names follow the language.
                name: languageType >= 0 ? qsTr(modelData.name) : ""
                valueText: marked ? "✓" : ""
                onClicked: form.f_setLanguage(modelData.value)
            }
        }
    }
}

import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4

// Text field of the pages. Taking the focus selects its text, copies it into
// the window's keyboard line and opens the number keyboard when asked; in
// the Tisk variant the CUSTOM keys light as digit keys while it has it.
TextField {
    id: field

    property bool isShowKeyboardNumber: false
    property bool isIpText: false
    property bool isSelectAll: false

    signal sigEnterClicked()

    implicitWidth: 300
    implicitHeight: 72
    font.family: glfontFamily
    font.pixelSize: pTxtInputFontSize
    textColor: "white"

    style: TextFieldStyle {
        background: Rectangle {
            radius: 8
            color: "#FF23292B"
            border.color: control.activeFocus ? "#00B578" : "#44484C"
            border.width: 2
        }
    }

    onActiveFocusChanged: {
        if (activeFocus) {
            selectAll()
            isSelectAll = true
            mainWindow.f_getCurrentTextField(field)
            txtfKeyBoard.text = text
            if (isShowKeyboardNumber)
                loaderMaskHint.source = "qrc:/CONTROLS/Controls/KeyboardNumber.qml"
        } else {
            isSelectAll = false
        }
        // Focus passing to the next field gives that one the focus first:
        // the digit keys stay while a field has it.
        if (gIsTisk && (activeFocus || currTextField === field))
            kvuiproc.uiprocDealKeyBoard.setShortcutColorMode(activeFocus)
    }
    onAccepted: sigEnterClicked()
    // A page that goes while its field has the focus takes the digit mode
    // with it (the focus change of a field being destroyed is not handled).
    // The window's names are gone when the window itself goes.
    Component.onDestruction: {
        if (typeof gIsTisk !== "undefined" && gIsTisk && currTextField === field && kvuiproc)
            kvuiproc.uiprocDealKeyBoard.setShortcutColorMode(false)
    }
}

import QtQuick 2.15

// A row's integer value that a touch turns into an entry field with the
// number pad (Close, no Save or Add keys): the typed value is handed over
// when the field loses the focus, by Close or by a touch elsewhere. Nothing
// above `maximum` can be typed.
TextInput {
    id: field

    property int value: 0
    property int maximum: 0
    // What the field shows while nobody types.
    property string shownText: String(value)

    signal entered(int value)

    color: "white"
    font.pixelSize: 28
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignRight
    activeFocusOnPress: !readOnly
    validator: IntValidator { bottom: 0; top: field.maximum }
    text: shownText

    onActiveFocusChanged: {
        if (readOnly)
            return
        if (activeFocus) {
            text = String(value)
            selectAll()
            mainWindow.f_getCurrentTextField(field)
            txtfKeyBoard.text = text
            loaderMaskHint.sourceComponent = pad
            return
        }
        if (loaderMaskHint.sourceComponent === pad)
            loaderMaskHint.sourceComponent = undefined
        mainWindow.f_getCurrentTextField(null)
        var typed = parseInt(text, 10) || 0
        text = Qt.binding(function () { return field.shownText })
        entered(typed)
    }

    Component {
        id: pad
        KeyboardNumber {
            objectName: "numberPad"
            isShowSave: false
            isShowAdd: false
            onClickClosed: field.focus = false
        }
    }
}

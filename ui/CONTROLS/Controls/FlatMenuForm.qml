import QtQuick 2.15

// Base of the menu pages (the menu loader), with the knob focus model of the
// Tisk variant: keyItemArray in knob order; setting keyItemIndex past either
// end wraps to the other end and gives that item the focus.
FlatPageForm {
    id: form

    width: 748
    height: 860

    property var keyItemArray: []
    property int keyItemIndex: 0
    property var keyItemObj: null

    onKeyItemIndexChanged: f_focusKeyItem()

    // The item of knob entry `index`; a page whose list builds only the rows
    // in view keeps other entries there and finds their item itself.
    function f_keyItem(index) {
        return keyItemArray[index]
    }

    function f_focusKeyItem() {
        var count = keyItemArray.length
        if (count === 0)
            return
        if (keyItemIndex < 0 || keyItemIndex >= count) {
            keyItemIndex = keyItemIndex < 0 ? count - 1 : 0
            return
        }
        keyItemObj = f_keyItem(keyItemIndex)
        if (keyItemObj)
            keyItemObj.forceActiveFocus()
    }
}

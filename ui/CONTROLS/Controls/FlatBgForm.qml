import QtQuick 2.15
import vesk_desktop 1.0

// Base of the full-screen pages (the background loader) and of the modal
// dialogs. A dialog that opens takes the panel (the window's currentBgForm)
// and gives it back to the form it took it from when it closes.
FlatPageForm {
    id: form

    property var keyItemArray: []
    property int keyItemIndex: 0
    property var keyItemObj: null
    property var previousBgForm: null
    property bool isDialogOpen: false

    signal dialogClosed()

    onKeyItemIndexChanged: f_focusKeyItem()

    function f_focusKeyItem() {
        var count = keyItemArray.length
        if (count === 0)
            return
        if (keyItemIndex < 0 || keyItemIndex >= count) {
            keyItemIndex = keyItemIndex < 0 ? count - 1 : 0
            return
        }
        keyItemObj = keyItemArray[keyItemIndex]
        if (keyItemObj)
            keyItemObj.forceActiveFocus()
    }

    function f_openDialog() {
        if (isDialogOpen)
            return
        previousBgForm = currentBgForm === form ? null : currentBgForm
        currentBgForm = form
        publicForm.isShowSubForm = true
        isDialogOpen = true
        visible = true
    }

    function f_closeDialog() {
        if (!isDialogOpen)
            return
        isDialogOpen = false
        visible = false
        if (currentBgForm === form)
            currentBgForm = previousBgForm
        previousBgForm = null
        publicForm.isShowSubForm = false
        gIsFormChanging = true
        dialogClosed()
    }

    // Knob of a dialog: moves within the list and stops at its ends.
    function f_dialogKnob(delta) {
        var count = keyItemArray.length
        if (count === 0)
            return
        var index = keyItemIndex + delta % count
        keyItemIndex = Math.max(0, Math.min(count - 1, index))
        f_focusKeyItem()
    }

    // What MENU does in a dialog: its cancel or close.
    function f_dialogCancel() {
        f_closeDialog()
    }

    function f_knobMenuLeftClicked(value) { f_dialogKnob(-value) }
    function f_knobMenuRightClicked(value) { f_dialogKnob(value) }
    function f_knobFocusLeftClicked(value) { f_dialogKnob(-value) }
    function f_knobFocusRightClicked(value) { f_dialogKnob(value) }

    function f_btnEnter_Tisk_Clicked(type) {
        if (type === 2 && !gIsFormChanging && keyItemObj)
            keyItemObj.f_dealItemClicked()
    }

    function f_btnMenulicked(type) {
        if (gIsTisk && isDialogOpen && type === 1)
            f_dialogCancel()
    }
}

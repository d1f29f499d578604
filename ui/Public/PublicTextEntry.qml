import QtQuick 2.15

// Typing from the number keyboard into the field being edited and the
// window's keyboard line, which mirrors it.
QtObject {
    // A field that gets the focus registers itself here.
    function f_getCurrentTextField(field) {
        currTextField = field
        textIntValid = field && field.validator ? field.validator : null
    }

    function f_allSelected(field) {
        return field.text.length > 0 && field.selectedText.length === field.text.length
    }

    // The text with `insert` typed over the selection (or at the cursor).
    function f_typed(field, insert) {
        var from = field.selectionStart, to = field.selectionEnd
        if (from === to)
            from = to = field.cursorPosition
        return field.text.substring(0, from) + insert + field.text.substring(to)
    }

    // An IP address part: one to three digits, 0-255.
    function f_isIpPart(text) {
        return /^[0-9]{1,3}$/.test(text) && parseInt(text, 10) <= 255
    }

    function f_typeInto(field, insert) {
        var from = field.selectionStart, to = field.selectionEnd
        if (from !== to)
            field.remove(from, to)
        field.insert(field.cursorPosition, insert)
    }

    // IP mode: a typed text that would make the part no IP part is refused.
    function f_insertTxtField(text) {
        var field = currTextField
        var target = txtfKeyBoard.activeFocus || !field ? txtfKeyBoard : field
        if (f_allSelected(target)) {
            txtfKeyBoard.text = ""
            if (field)
                field.text = ""
        }
        if (field && field.isIpText === true && !f_isIpPart(f_typed(target, text)))
            return false
        f_typeInto(txtfKeyBoard, text)
        if (field && field !== txtfKeyBoard)
            f_typeInto(field, text)
        return true
    }

    // Other fields (and the Tisk CUSTOM keys): a digit replaces the selection
    // or goes in at the cursor; a number above the validator's top is undone.
    function f_inPutNumToTextField(digit) {
        var field = currTextField
        if (!field)
            return
        var before = field.text
        if (f_allSelected(field)) {
            field.text = String(digit)
            field.cursorPosition = field.text.length
        } else {
            f_typeInto(field, String(digit))
        }
        if (textIntValid && textIntValid.top !== undefined && parseInt(field.text, 10) > textIntValid.top)
            field.text = before
        txtfKeyBoard.text = field.text
    }

    // Backspace: the selection, or else the character before the cursor.
    function f_deleteTxtField() {
        var fields = currTextField && currTextField !== txtfKeyBoard ? [currTextField, txtfKeyBoard] : [txtfKeyBoard]
        for (var i = 0; i < fields.length; ++i) {
            var f = fields[i]
            if (f.selectionStart !== f.selectionEnd)
                f.remove(f.selectionStart, f.selectionEnd)
            else if (f.cursorPosition > 0)
                f.remove(f.cursorPosition - 1, f.cursorPosition)
        }
    }
}

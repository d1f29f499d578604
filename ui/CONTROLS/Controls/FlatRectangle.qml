import QtQuick 2.15

// Base of the focusable widgets. In the Tisk variant the item the knob has
// focused shows an 8-pixel border.
Rectangle {
    id: rect

    width: 198
    height: 96
    color: "transparent"
    border.color: "#45FFD1"
    border.width: gIsTisk && rect.activeFocus ? 8 : 0

    Behavior on border.width {
        NumberAnimation { duration: 100 }
    }

    // The action of a touch; the push knob calls it on the focused item.
    function f_dealItemClicked() {
    }
}

import QtQuick 2.15

// The frame of the selected layer's window on the preset view: a blue
// border that touches pass through (locked: it neither moves, resizes nor
// turns); the joystick moves it through the preset view.
FlatMutiOperRect {
    isLock: true
    border.width: 5
    border.color: "#0000FF"
}

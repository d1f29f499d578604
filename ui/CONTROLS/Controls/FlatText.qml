import QtQuick 2.15

// Text of the screens: the window's font, 28 pixels, white, left aligned,
// vertically centred, elided on the right.
Text {
    font.family: glfontFamily
    font.pixelSize: pTxtInputFontSize
    color: "white"
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
}

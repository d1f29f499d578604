import QtQuick 2.15

// Button: text (showModel 0), picture (1), picture and text (2) or a
// gradient background (3). Its touch area is 22 pixels wider and 40 taller.
// A finger that slides off the touch area releases the button there (once):
// whatever a held button repeats stops with it.
FlatRectangle {
    id: button

    property int showModel: 0
    property string imagePath: ""
    property string butText: ""
    property int butTextSize: 28
    property color backColor: "#FF303437"
    property color disabledColor: "#25282B"
    property color pressedColor: "#FF00B578"
    property color textColor: "white"
    property bool hoverEnable: false
    property int radiusSize: 10
    readonly property alias pressed: touch.pressed

    signal click()
    signal pressLong()
    signal press()
    signal release()

    radius: radiusSize
    color: !enabled ? disabledColor : (hoverEnable && touch.pressed ? pressedColor : backColor)
    gradient: showModel === 3 ? buttonGradient : null

    Gradient {
        id: buttonGradient
        GradientStop { position: 0.0; color: Qt.lighter(button.backColor, 1.4) }
        GradientStop { position: 1.0; color: button.backColor }
    }

    Image {
        id: picture
        visible: button.showModel === 1 || button.showModel === 2
        source: button.imagePath
        x: (button.width - width) / 2
        y: button.showModel === 2 ? 8 : (button.height - height) / 2
        height: button.showModel === 2 ? button.height * 0.55 : Math.min(sourceSize.height, button.height)
        fillMode: Image.PreserveAspectFit
    }

    FlatText {
        visible: button.showModel !== 1
        text: button.butText
        color: button.textColor
        font.pixelSize: button.butTextSize
        horizontalAlignment: Text.AlignHCenter
        width: button.width
        y: button.height - height
        height: button.showModel === 2 ? button.height * 0.4 : button.height
    }

    MouseArea {
        id: touch
        x: -11
        y: -20
        width: button.width + 22
        height: button.height + 40
        enabled: button.enabled
        property bool released: true
        function f_release() {
            if (released)
                return
            released = true
            button.release()
        }
        onPressed: {
            released = false
            button.press()
        }
        onContainsMouseChanged: if (pressed && !containsMouse) f_release()
        onReleased: f_release()
        onCanceled: f_release()
        onPressAndHold: button.pressLong()
        onClicked: button.click()
    }

    function f_dealItemClicked() {
        if (enabled)
            click()
    }
}

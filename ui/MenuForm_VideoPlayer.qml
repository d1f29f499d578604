import QtQuick 2.15
import "qrc:/Public"

// The video player: a file of the USB disk on the fifth input.
PublicMediaPlayer {
    objectName: "MenuForm_VideoPlayer"
    isVideo: true
}
